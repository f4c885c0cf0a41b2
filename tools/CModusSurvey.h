#ifndef CMODUSSURVEY_H
#define CMODUSSURVEY_H

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

class QXmlStreamReader;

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
    // Called with an object's type index and the reader at its start element.
    using ObjectVisitor = std::function<void(int typeIndex, const QXmlStreamReader &reader)>;
    // Called with the start element of each child of such an object.
    using ChildVisitor = std::function<void(int typeIndex, const QXmlStreamReader &reader)>;
    // Every object the readers meet, in one streaming pass to the end.
    static Content walk(
        const QString &path, const ObjectVisitor &object, const ChildVisitor &child);
};

#endif // CMODUSSURVEY_H
