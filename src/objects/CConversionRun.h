#ifndef CCONVERSIONRUN_H
#define CCONVERSIONRUN_H

#include <QString>
#include <QVector>

#include "CPageExtent.h"

class CConvertType;

// What one conversion reads from its scheme: the types with their objects,
// the scheme attributes taken from the pages and "Counters", the page being
// read and its extent. convertFile starts every run with a fresh one and
// releases it at the end, so a run inherits nothing from the previous file.
class CConversionRun
{
public:
    CConversionRun() = default;
    ~CConversionRun();
    CConversionRun(const CConversionRun &) = delete;
    CConversionRun &operator=(const CConversionRun &) = delete;

    // Releases the types and their objects.
    void clear();

    // The types of the pages, in the order read (owned).
    QVector<CConvertType *> types;
    int typeCount = 0;

    // The scheme attributes: the last page's own, and "Counters"' last tag.
    QString lastSTag;
    QString pageSize;
    QString pageColor;
    QString pageTitle;
    QString schemeType;
    QString keyLink;
    QString ownerLink;

    // The page being read (0-based), and how far its objects reach; while
    // the scheme is written, how far the written objects reach.
    int pageIndex = 0;
    CPageExtent extent;

    // How many containers are being read, one inside the other.
    int containerDepth = 0;

    // The size of the input tree, noted before it is released: the output
    // tree is sized from it.
    int inputNodes = 0;
    int inputAttributes = 0;
    qint64 inputCharacters = 0;
};

#endif // CCONVERSIONRUN_H
