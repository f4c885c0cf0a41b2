#ifndef CCONVERTSIVRAADDLINKS_H
#define CCONVERTSIVRAADDLINKS_H

#include <QDomDocument>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include "CXmlDocument.h"

class CConvertContext;

// One equipment reference ("techobject" with an "equip") of one file.
struct Sivra_AddLinks_techobject_struct
{
    QString equip;
    qint64 intGuid = -1;
};

// One XSDE file read; released once the index is built.
struct Sivra_AddLinks_File_struct
{
    QString fileName;
    QString substation;
    int techObjectCount = 0;
    QVector<Sivra_AddLinks_techobject_struct *> techObjects; // owned, document order
};

// One equipment identifier of the index, with every file that refers to it.
struct Sivra_AddLinks_struct
{
    QString equip; // as in the last reference seen
    qint64 intGuid = -1;
    int linkCount = 0;
    QStringList files; // one entry per reference
    QStringList substations; // parallel to files
};

// Equipment-link index built from many XSDE files: which scheme files refer
// to which piece of equipment. Read the files with readOneFile, then build
// the index with createSortedListOfAllGuid, then query it or save it as an
// equipment-links document ("Sivra_EquipLinks"); clear() before the next batch.
//
// An equipment identifier is keyed by its first 15 characters read as a
// hexadecimal number; identifiers shorter than 16 characters, or not starting
// with 15 hexadecimal digits, have no key and are ignored.
class CConvertSivraAddLinks
{
public:
    explicit CConvertSivraAddLinks(CConvertContext *context);
    ~CConvertSivraAddLinks();

    // The out-parameters may be null.
    bool readOneFile(const QString &path, const QString &fileName, QString *errorText,
        int *errorLine, int *errorColumn);
    void createSortedListOfAllGuid();
    QList<QString> getListOfFiles(const QString &equip, const QString &excludeFileName);
    // Returns whether the document was written; hosts may ignore it. When
    // it was not, lastWriteError says why, with the system's reason.
    bool saveFile(const QString &path);

    qint64 getInt64FromGuid(const QString &equip, bool *ok);
    int getGuidIndex(long long key);
    int getSortedGuidIndex(long long key);
    int getSortedGuidIndex(const QString &equip);
    bool saveDomDocument(const QString &text, const QString &path);

    void clearFileVector();
    void clear();

    QDomDocument readDocument;
    CXmlDocument writeDocument;
    // Why the last saveFile or saveDomDocument failed; empty after success.
    QString lastWriteError;
    int fileCount = 0;
    QVector<Sivra_AddLinks_File_struct *> files; // owned
    int guidCount = 0;
    QVector<qint64> sortedGuids; // ascending after indexing
    QVector<Sivra_AddLinks_struct *> links; // owned, parallel to sortedGuids
    CConvertContext *context = nullptr;

    CConvertSivraAddLinks(const CConvertSivraAddLinks &) = delete;
    CConvertSivraAddLinks &operator=(const CConvertSivraAddLinks &) = delete;

private:
    bool saveBytes(const QByteArray &bytes, const QString &path);

    bool fillOneFile(Sivra_AddLinks_File_struct *file, QString *errorText);
    void collectSortedKeys();
    void createIndexRecords();
    void addReferences();
    void clearLinks();
};

#endif // CCONVERTSIVRAADDLINKS_H
