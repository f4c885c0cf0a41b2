#ifndef CXMLENTITYLENGTHS_H
#define CXMLENTITYLENGTHS_H

#include <QByteArray>
#include <QHash>
#include <QSet>

// The internal general entities of a document type and the characters each
// expands to, its references followed at most maxNesting deep (beyond that,
// or in a cycle, more than the limit). Both XML readers count the expansion
// of entity references with it, so both refuse the same documents.
class CXmlEntityLengths
{
public:
    static const int maxNesting = 64;

    explicit CXmlEntityLengths(qint64 expansionLimit = 0) : limit(expansionLimit) { }
    void setLimit(qint64 expansionLimit) { limit = expansionLimit; }

    // The first declaration of a name is binding; replacement is the text
    // after character references.
    void declare(const QByteArray &name, const QByteArray &replacement);
    bool isDeclared(const QByteArray &name) const { return replacements.contains(name); }
    // The replacement text of a declared entity, null for another name.
    const QByteArray *replacement(const QByteArray &name) const;

    // The characters the entity expands to, at most the limit + 1; 0 for a
    // name not declared.
    qint64 expandedLength(const QByteArray &name);

    // "lt", "gt", "amp", "apos", "quot".
    static bool isPredefined(const QByteArray &name);
    // Characters (UTF-16 code units, as QString counts them) of UTF-8 text.
    static qint64 utf16Length(const char *text, qint64 bytes);

private:
    qint64 lengthOf(const QByteArray &name, int nesting, QSet<QByteArray> *open);
    qint64 referenceLength(const QByteArray &inner, int nesting, QSet<QByteArray> *open);

    qint64 limit;
    QHash<QByteArray, QByteArray> replacements;
    QHash<QByteArray, qint64> lengths;
};

#endif // CXMLENTITYLENGTHS_H
