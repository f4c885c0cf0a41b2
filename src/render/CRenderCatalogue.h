#ifndef CRENDERCATALOGUE_H
#define CRENDERCATALOGUE_H

#include <QString>

class CSchLibrary;

// The element catalogue a picture draws library elements with, named as on
// the command line (--library, --library-add): `path` empty for the
// catalogue a library starts with (the built-in one, or the one the
// environment names), `addPath` a layer over it whose entries win by type
// index and name, empty for none. The pictures of a conversion use the
// catalogue of that conversion, so that a user catalogue's symbols are drawn.
class CRenderCatalogue
{
public:
    CRenderCatalogue() = default;
    explicit CRenderCatalogue(const QString &path, const QString &addPath = QString())
        : path(path), addPath(addPath)
    { }

    // Reads the catalogue into a library that has just been made. False
    // with *error (the library's reason, naming the file) when a file
    // cannot be read.
    bool loadInto(CSchLibrary *library, QString *error) const;

    QString path;
    QString addPath;
};

#endif // CRENDERCATALOGUE_H
