#ifndef CRENDERCATALOGUE_H
#define CRENDERCATALOGUE_H

#include <QString>

#include <memory>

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

    // The catalogue read once per process and shared, read-only, by every
    // picture that names the same files: parsing it costs more than
    // drawing a small page. A file is read again when its modification
    // time or size has changed. Null with *error when a file cannot be
    // read (a failure is not kept: the next call tries again). Safe to
    // call from several threads; the library must only be read.
    std::shared_ptr<CSchLibrary> shared(QString *error) const;

    QString path;
    QString addPath;

private:
    QString cacheKey() const;
};

#endif // CRENDERCATALOGUE_H
