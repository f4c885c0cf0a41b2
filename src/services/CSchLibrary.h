#ifndef CSCHLIBRARY_H
#define CSCHLIBRARY_H

#include "CXmlLimits.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class CSchLibraryElement;
class CXmlElement;

// The scheme element library: every element a target scheme can hold, found
// by Modus type index or by name, and the translation of Modus keywords.
//
// The catalogue is an XML file (root "SchemeElementLibrary"). The default
// constructor loads the file named by MODUS2SIVRA_ELEMENT_LIBRARY when that
// variable is set, otherwise the catalogue built into the library.
class CSchLibrary
{
public:
    CSchLibrary();
    virtual ~CSchLibrary();

    // Replaces the catalogue by the one in `path` (a file or a Qt resource
    // path). A catalogue without any "Element" entry is not usable either:
    // no object could be converted. On failure the library is left empty, `errorText()` says why
    // (for a bad value: the element, the attribute, and whether the value
    // is missing or not a whole number) and, when `error` is given, so does
    // *error.
    bool load(const QString &path, QString *error = nullptr);
    bool loadDefault(QString *error = nullptr);
    // Layers the catalogue in `path` over the one loaded: its elements win
    // over those loaded before, by type index and by name, and so do its
    // translations; the elements it does not replace stay. The file must be
    // a usable catalogue on its own. On failure the library is left empty
    // and `errorText()` says why, as for load.
    bool loadAdditional(const QString &path, QString *error = nullptr);
    // The files layered over the catalogue since it was loaded, in order.
    QStringList additionalSources() const { return layers; }
    virtual void clear();

    virtual CSchLibraryElement *getElementByModusIndex(int modusIndex);
    virtual CSchLibraryElement *getElementByName(const QString &name);
    virtual QString getTranslate(const QString &word);

    int elementCount() const { return elements.size(); }
    CSchLibraryElement *elementAt(int index) const;
    QString sourcePath() const { return source; }
    QString errorText() const { return error; }
    bool isEmpty() const { return elements.isEmpty(); }

    static QString defaultCataloguePath();

    // A catalogue file larger than this (in bytes) is refused by load()
    // before it is read; 0 or less: no limit.
    qint64 maxInputSize = CXmlLimits::defaultMaxInputSize;

    CSchLibrary(const CSchLibrary &) = delete;
    CSchLibrary &operator=(const CSchLibrary &) = delete;

private:
    // An empty library: the layer loadAdditional reads, which would
    // otherwise read the built-in catalogue first only to replace it.
    struct Unloaded
    {
    };
    explicit CSchLibrary(Unloaded /*unused*/) { }

    bool parse(const QByteArray &data, QString *reason);
    void addTranslation(const CXmlElement &entry);
    bool addElement(const CXmlElement &entry, QString *reason);
    bool isUsable(QString *reason) const;
    void setFailure(const QString &text, QString *out);

    QVector<CSchLibraryElement *> elements; // owned
    QHash<int, CSchLibraryElement *> byIndex;
    QHash<QString, CSchLibraryElement *> byName;
    QHash<QString, QString> translations;
    QString source;
    QStringList layers;
    QString error;
};

#endif // CSCHLIBRARY_H
