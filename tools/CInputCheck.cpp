#include "CInputCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("modus2sivra", text);
}

} // namespace

bool CInputCheck::check(const QString &path, QString *reason)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *reason = tr("no such file");
        return false;
    }
    if (info.isDir()) {
        *reason = tr("is a directory, not a file");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = tr("cannot be read: %1").arg(file.errorString());
        return false;
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            break;
    }
    if (reader.hasError()) {
        *reason = tr("not well-formed XML at line %1, column %2: %3")
                      .arg(reader.lineNumber())
                      .arg(reader.columnNumber())
                      .arg(reader.errorString());
        return false;
    }
    if (!reader.isStartElement()) {
        *reason = tr("holds no XML document element");
        return false;
    }
    if (reader.name() != QLatin1String("SDEDocument")) {
        *reason = tr("the document element is \"%1\", not \"SDEDocument\": not a Modus scheme or style file")
                      .arg(reader.name().toString());
        return false;
    }
    return true;
}
