#ifndef CCONVERTSIVRAXSDE_H
#define CCONVERTSIVRAXSDE_H

#include "CXmlLimits.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QVector>

class CConvertContext;

// An "sdeobject" met while scanning the document; lives only during fill().
struct Sivra_sdeobject_tmp_struct
{
    QString rtidText;
    int rtid = 0;
    QDomElement element;
};

// One "meas" of a technological object.
struct Sivra_XSDE_meas_struct
{
    QString id;
    QString keyLink;
    QString prop; // translated
};

// One "techobject" of an object.
struct Sivra_XSDE_techobject_struct
{
    QString rtidText;
    int rtid = -1; // -1 when the attribute is empty
    QString equip;
    int measCount = 0;
    QVector<Sivra_XSDE_meas_struct *> meas; // owned, document order
};

// One "link" of an object; kept only when both texts are set.
struct Sivra_XSDE_link_struct
{
    QString type;
    QString resource;
};

// One slot of the sorted index. A duplicated identifier gives two slots of
// which only the one the binary search finds is filled.
struct Sivra_sdeobject_struct
{
    QString rtidText;
    int rtid = 0;
    bool found = false;
    QDomElement element;
    int techCount = 0;
    QVector<Sivra_XSDE_techobject_struct *> techObjects; // owned, document order
    int linkCount = 0;
    QVector<Sivra_XSDE_link_struct *> links; // owned, document order
};

// Index of an existing Sivra XSDE file, loaded before a conversion so that
// converted objects keep the equipment, measurements and links recorded for
// them. The converter's per-scheme clean-up empties it after every run.
class CConvertSivraXSDE
{
public:
    explicit CConvertSivraXSDE(CConvertContext *context);
    ~CConvertSivraXSDE();

    // Loading; each begins with clear(). On failure the out-parameters (any
    // of which may be null) give the reason, line and column (-1 when the
    // failure has no position) and the index is empty.
    bool read(QString path, QString *errorText, int *errorLine, int *errorColumn);
    bool setSivraXSDE(QString text, QString *errorText, int *errorLine, int *errorColumn);
    bool setSivraXSDE(QByteArray bytes, QString *errorText, int *errorLine, int *errorColumn);

    // Reads the XML file at `path` into `document`. On failure the document
    // is empty and the out-parameters (any of which may be null) give the
    // reason and, for a parse error, its line and column (-1 otherwise). A
    // file larger than maxInputSize bytes (0 or less: no limit) is refused
    // before it is read.
    static bool readXmlFile(const QString &path, QDomDocument *document, QString *errorText,
        int *errorLine, int *errorColumn, qint64 maxInputSize = CXmlLimits::defaultMaxInputSize);
    // The input-size limit of `context` (the default without one).
    static qint64 maxInputSizeOf(const CConvertContext *context);
    // Whether the document element is "scheme", as in every XSDE file; if
    // not, errorText (which may be null) says so.
    static bool hasSchemeElement(const QDomDocument &document, QString *errorText);

    // Look-ups.
    int getSortedObjectIndex(int rtid);
    bool getTechObjInf(int objectRtid, int techRtid, int *objectIndex, int *techIndex,
        QString *equip, int *measCount);
    bool getMeasInf(int objectIndex, int techIndex, int measIndex, QString *prop, QString *id,
        QString *keyLink);
    bool getLinkInf(int objectRtid, QString *type, QString *resource);
    QString getEquipment(int objectRtid, int techRtid);

    // Indexing steps.
    bool fill(QString *errorText);
    bool fillTmpSdeObject(QString *errorText);
    void initSortedList();
    void fillSortedSdeObject();

    void clear();
    void clearSorted();
    void clearTmp();

    QDomDocument document;
    QString substation;
    int tmpCount = 0;
    QVector<Sivra_sdeobject_tmp_struct *> tmpObjects; // owned
    int sortedCount = 0;
    QVector<Sivra_sdeobject_struct *> sortedObjects; // owned, ascending by rtid
    CConvertContext *context = nullptr;

    CConvertSivraXSDE(const CConvertSivraXSDE &) = delete;
    CConvertSivraXSDE &operator=(const CConvertSivraXSDE &) = delete;

private:
    bool indexed(QString *errorText);
    Sivra_XSDE_techobject_struct *readTechObject(const QDomElement &element) const;
    void readLinks(Sivra_sdeobject_struct *slot);
    Sivra_XSDE_techobject_struct *findTechObject(
        int objectRtid, int techRtid, int *objectIndex, int *techIndex);
};

#endif // CCONVERTSIVRAXSDE_H
