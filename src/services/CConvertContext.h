#ifndef CCONVERTCONTEXT_H
#define CCONVERTCONTEXT_H

#include <QHash>
#include <QString>
#include <QStringView>

#include "CXmlDocument.h"
#include "CXmlLimits.h"

class CConversionAudit;
class CConversionRun;
class CConvertColorStyle;
class CConvertCustomElement;
class CConvertDiagnostika;
class CConvertPictures;
class CConvertSivraXSDE;
class CConvertTopology;
class CConvertType;
class CConvertUtils;
class CPageExtent;
class CSchLibrary;

// Figures of the last run, kept after the run has released the scheme so
// that a host can report them.
struct Run_Statistics_struct
{
    int objectCount = 0; // objects read, at every level
    int boundTechCount = 0; // technological blocks bound to recorded equipment
    int maxNode = 0; // the scheme's largest node number after renumbering
    int containerCount = 0; // container objects expanded, at every level
    // Terminal binding (0 without bindTerminals).
    int boundLineEnds = 0; // line ends bound to a terminal or a point
    int createdPoints = 0; // points created at free line ends
    int hiddenConductors = 0; // hidden conductors written between terminals
};

// What a component of the conversion may reach: the catalogue, translation
// and colours, the diagnostics and the audit, the shared style catalogues and
// the limits, and the run being read. The converter is the one
// implementation: it fills the services and hands itself, as a context, to
// every reader and writer, so that a component knows the services it uses
// and nothing of how the run is driven. The components do not own the
// pointers, which may be null (a component built by a test without a catalogue); the
// static helpers below accept a null context too.
class CConvertContext
{
public:
    CConvertContext() = default;
    virtual ~CConvertContext() = default;
    CConvertContext(const CConvertContext &) = delete;
    CConvertContext &operator=(const CConvertContext &) = delete;

    // The catalogue's translation of a Modus keyword; the word itself when
    // the catalogue does not know it or there is none.
    QString getTranslate(const QString &word) const;
    // The attribute's colour in the output notation (translated, "$" colours
    // resolved); the attribute's own text without the utilities.
    QString colourOf(const CXmlElement &element, const QString &attribute) const;
    // The same for components that may have no context.
    static QString translate(const CConvertContext *context, const QString &word);
    // The same, but nothing is looked up for an empty text (the style
    // catalogues keep an absent attribute empty).
    static QString translateText(const CConvertContext *context, const QString &text);
    static QString colourOf(
        const CConvertContext *context, const CXmlElement &element, const QString &attribute);

    // The text, or the attribute's text, as one string shared by every equal
    // text asked for in the run: for the attributes whose few values repeat
    // over the objects (widths, layers, fonts, equipment classes), which then
    // hold one string for the run instead of one each. Until
    // forgetSharedTexts(); the same text, unshared, without a context.
    QString sharedText(QStringView text);
    QString sharedAttribute(const CXmlElement &element, const QString &attribute);
    static QString sharedAttribute(
        CConvertContext *context, const CXmlElement &element, const QString &attribute);
    void forgetSharedTexts();

    // The run being read: types and objects, scheme attributes, the page and
    // its extent. Never null while a converter exists.
    virtual CConversionRun *run() const = 0;
    virtual CPageExtent &pageExtent() const = 0;
    // The index of the type named elementName among the run's types, -1 if
    // there is none.
    virtual int getTypeIndex(QString elementName) = 0;
    // The source line of an element of the input document.
    virtual int modusLineNumber(const CXmlNode &node) const = 0;
    // The audit's entry of an "SDE" element of the input (-1 for any other
    // element); a reader claims the element with it.
    virtual int auditEntryOf(const CXmlElement &sde) = 0;
    // Records every "SDE" element inside element as lost.
    virtual void auditLostBelow(
        const CXmlElement &element, const QString &reason, const QString &message)
        = 0;
    // Reads the objects of a type element into type (a container reads the
    // types it holds with it).
    virtual void readAllSDE(CXmlElement typeElement, CConvertType *type) = 0;
    // Tells the node numbering a node number an object was read with (the
    // scheme's largest one is where the numbers of the next page start).
    virtual void noteNodeNumber(int node) = 0;

    // Input files larger than this (in bytes) are refused before they are
    // read: the scheme or style file, the XSDE files and the files of the
    // equipment links. 0 or less: no limit.
    qint64 maxInputSize = CXmlLimits::defaultMaxInputSize;
    // How far apart (in scheme units) a line end and a terminal may lie to
    // be bound.
    float terminalTolerance = 0.5f;
    Run_Statistics_struct lastRun;
    // What became of every input object in the last run; kept until the next
    // run starts (owned by the converter).
    CConversionAudit *audit = nullptr;

    CSchLibrary *library = nullptr;
    CConvertUtils *utils = nullptr;
    CConvertDiagnostika *diagnostika = nullptr;
    CConvertColorStyle *colorStyle = nullptr;
    CConvertCustomElement *customElement = nullptr;
    CConvertPictures *pictures = nullptr;
    CConvertSivraXSDE *sivraXSDE = nullptr;
    CConvertTopology *topology = nullptr;

private:
    // Keyed by views of their own characters. Long texts and texts beyond
    // the first maxSharedTexts (a file whose values do not repeat) are
    // returned unshared.
    static constexpr int maxSharedTexts = 4096;
    static constexpr int maxSharedLength = 64;
    QHash<QStringView, QString> sharedTexts;
};

#endif // CCONVERTCONTEXT_H
