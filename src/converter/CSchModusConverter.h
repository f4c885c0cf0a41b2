#ifndef CSCHMODUSCONVERTER_H
#define CSCHMODUSCONVERTER_H

#include <QColor>
#include <QDateTime>
#include <QDomElement>
#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <utility>

#include "CXmlLimits.h"
#include "CXmlReader.h"

#include "CConvertContext.h"
#include "CXmlDocument.h"

class CConversionAudit;
class CConversionRun;
class CPageExtent;
class CConvertColorStyle;
class CConvertSDE;
class CConvertCustomElement;
class CConvertDetailLevels;
class CConvertDiagnostika;
class CConvertLineStyle;
class CConvertNodes;
class CConvertPages;
class CConvertPictures;
class CConvertSivraAddLinks;
class CConvertSivraXSDE;
class CConvertStyleTableKA;
class CConvertTable;
class CConvertTopology;
class CConvertType;
class CConvertUtils;
class CConvertVoltageClass;
class CSchLibrary;
class QIODevice;

// Converts Modus scheme files ("SDEDocument") into Sivra scheme documents
// ("Sivra_Document"), and Modus style files (file name containing "XStyle")
// into Sivra style-of-scheme documents ("Sivra_StyleOfScheme").
//
// Create one converter, optionally connect to signalConvertSchemeProgress,
// and call convertFile once per file. The diagnostics and the companion-file
// services live as long as the converter; everything read from one scheme is
// released at the end of its run. One converter serves one run at a time.
class CSchModusConverter : public QObject, public CConvertContext
{
    Q_OBJECT

public:
    CSchModusConverter();
    ~CSchModusConverter() override;

    static QString version();
    // An input's modification time as an output records it
    // ("lastModifiedXSDE", "lastModifiedXStyle"); safe on any thread.
    static QString inputTimeStamp(const QString &path, QDateTime *modified = nullptr);

    // The run.
    bool convertFile(QString inputPath, QString outputPath);
    void initDefault();
    void clearScheme();
    void clear();

    // What the current run has read: types and objects, scheme attributes,
    // the page being read and its extent. convertFile starts a fresh one and
    // releases it at its end; clearScheme does the same for hosts that drive
    // the reading step by step. Never null.
    CConversionRun *run() const override { return model; }
    // The current run's page extent, for the components that raise it.
    CPageExtent &pageExtent() const override;

    // Shared services for the components.
    CConvertType *getConvertType(int typeIndex);
    int getTypeIndex(QString elementName) override;
    QColor getColorFromName(QString name);
    QString getColorComparedWithBackground(QString name);

    // Reading.
    bool readFile(QString path);
    void readScheme();
    void readPage(CXmlElement page);
    void readAllSDE(CXmlElement typeElement, CConvertType *type) override;
    void noteNodeNumber(int node) override;
    void addPageAttributes();
    void convertNodesInPages();

    // Writing.
    void noteInputSize();
    void reserveOutputTree();
    bool saveFile();
    bool saveFileKStyle();
    void serializeScheme(CXmlElement schemeElement);
    void serializeSchemeObjects(CXmlElement schemeElement);
    void serializeSchemeAttributes(CXmlElement schemeElement);
    bool saveDomDocument(QString text, QString fileName);
    bool saveOriginalFile();
    QString domElementToString(QDomElement element);
    // The same text for an element of the output tree.
    QString domElementToString(const CXmlElement &element);
    // The source line of an element of modusDocument (the end of its start
    // tag), -1 for a node not read from the file.
    int modusLineNumber(const CXmlNode &node) const override;

    // The audit's entry of an "SDE" element of the pages (-1 for any other
    // element); a reader claims the element with it, an element never
    // claimed is recorded as not read.
    int auditEntryOf(const CXmlElement &sde) override;
    // Records every "SDE" element inside element as lost.
    void auditLostBelow(
        const CXmlElement &element, const QString &reason, const QString &message) override;

    // Why the last readFile or write failed, for hosts that report it; empty
    // after a success. For a parse error the line and column are kept too.
    QString lastErrorText;
    int lastErrorLine = 0;
    int lastErrorColumn = 0;

    // When set, every run also binds line ends to the terminals of the
    // objects at their ends, attaches connection points to the buses they
    // lie on, creates points at free ends of overhead and cable lines, and
    // writes hidden conductors between touching terminals. Off by default:
    // the plain run writes exactly what the drawing holds.
    bool bindTerminals = false;

    // How a run decides between a scheme and a style file: by the file name
    // (Auto: a name containing "XStyle" in any letter case is a style file),
    // or as the host says, whatever the name.
    enum class InputKind { Auto, Scheme, Style };
    InputKind kind = InputKind::Auto;
    // Whether the file at `path` is converted as a style file under `kind`.
    static bool isStyleFile(const QString &path, InputKind kind);

    CXmlDocument modusDocument; // the input of the run, with the line of every element
    CXmlReader modusReader; // reads modusDocument, refuses what it must not be built from
    CXmlDocument outputDocument; // the document a run writes
    QString inputPath;
    QString inputFileName;
    QString outputPath;
    int mode = 0;
    QDateTime inputModified;
    QString inputModifiedText; // inputModified as written, "dd.MM.yyyy  hh.mm.ss"
    CConvertPages *pages = nullptr;
    CConvertNodes *nodes = nullptr;
    CConvertTable *table = nullptr;
    CConvertDetailLevels *detailLevels = nullptr;
    CConvertVoltageClass *voltageClass = nullptr;
    CConvertLineStyle *lineStyle = nullptr;
    CConvertStyleTableKA *styleTableKA = nullptr;
    CConvertSivraAddLinks *sivraAddLinks = nullptr;

signals:
    void signalConvertSchemeProgress(int valProgress);

private:
    void startRun();
    void collectRunStatistics();
    void countObjects(const QVector<CConvertType *> &typeList, int depth);
    void fillStyleCatalogues();
    bool libraryIsUsable();
    void readPageTypes(const CXmlElement &objectsElement);
    void registerAuditInputs(const CXmlElement &root);
    void registerAuditPage(const CXmlElement &page, int index);
    void auditUnclaimedAsNotRead();
    void auditUnknownTypeObjects(const CXmlElement &typeElement, int typeIndex);
    void collectTechBlocks(const CConvertSDE *object);
    void finishAudit();
    void readOneObject(const CXmlElement &sde, CConvertType *type);
    QString modifiedText() const;
    bool writeDocument(const QString &path, const char *codecName, const CXmlNode &root);
    bool readModusDocument(QIODevice *device, QString *errorText);
    bool commitText(const QString &path, const QByteArray &bytes);
    // Saves what write writes to the file, as CConvertUtils::saveFileAtomically.
    bool commitText(const QString &path, const std::function<bool(QIODevice *)> &write);

    // While the input document lives: the audit entry of each "SDE" element
    // of the pages by the element's index in the document (sorted by it once
    // the pages are listed: no allocation per element), and whether a reader
    // claimed the entry.
    QVector<std::pair<int, int>> auditEntryByNode;
    QVector<bool> auditClaimed;
    CConversionRun *model = nullptr; // owned
};

#endif // CSCHMODUSCONVERTER_H
