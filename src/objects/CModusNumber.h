#ifndef CMODUSNUMBER_H
#define CMODUSNUMBER_H

#include <QStringView>

// Numbers of a Modus file, read with the answers of Qt's conversions
// (QString::toInt in base 10, QString::toFloat) but without their cost for
// the plain decimals that make up almost every number of a file: an
// optional minus, digits without a leading zero, for a float a point and
// more digits. Those are read here; every other text goes to Qt.
class CModusNumber
{
public:
    static int toInt(QStringView text, bool *ok = nullptr);
    static float toFloat(QStringView text, bool *ok = nullptr);
};

#endif // CMODUSNUMBER_H
