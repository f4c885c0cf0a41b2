#ifndef CMODUSSURVEY_H
#define CMODUSSURVEY_H

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

// One streaming pass over a Modus document's objects, for what the tool says
// beside a conversion: objects the converter could not map, and files whose
// name chose the wrong kind. The objects are met the way the page and
// container readers meet them.
class CModusSurvey
{
public:
    // The number of objects ("SDE" under a "Type") of each of the type
    // indices in the file, on its pages and inside containers at any depth.
    static QHash<int, int> countObjectsOfTypes(const QString &path, const QSet<int> &indices);
    // What a file converted as a style file (`style`) or as a scheme loses
    // when its name chose the wrong kind: a "style file" holding objects on
    // pages, a "scheme" without pages. Empty when the kind fits.
    static QString kindMismatch(const QString &path, bool style);
    // The text of kindMismatch for a file taken as a style file or as a
    // scheme, with or without pages, holding `objects` objects on its pages.
    static QString kindMismatchText(bool style, bool pages, int objects);

    // What one whole pass over a file found besides its objects.
    struct Content
    {
        bool document = false; // the document element is "SDEDocument"
        bool pages = false;
        QString error; // why the file cannot be read to its end; empty when it can
    };
    // An element met by a walk, valid during the visitor's call.
    class Element
    {
    public:
        virtual ~Element() = default;
        virtual bool hasName(const char *name) const = 0;
        // As written in the file, entities not resolved; empty when absent.
        virtual QString attribute(const char *name) const = 0;
    };
    // Called with an object's type index and its element.
    using ObjectVisitor = std::function<void(int typeIndex, const Element &object)>;
    // Called with each child element of such an object.
    using ChildVisitor = std::function<void(int typeIndex, const Element &child)>;
    // Every object the readers meet, in one pass to the end with the
    // structure scanner (CModusScanner): it finds what is not well-formed in
    // the element structure, not every error a conversion would find.
    static Content walk(
        const QString &path, const ObjectVisitor &object, const ChildVisitor &child);
};

#endif // CMODUSSURVEY_H
