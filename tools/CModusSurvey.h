#ifndef CMODUSSURVEY_H
#define CMODUSSURVEY_H

#include <QHash>
#include <QSet>
#include <QString>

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
};

#endif // CMODUSSURVEY_H
