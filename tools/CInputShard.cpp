#include "CInputShard.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QRegularExpression>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CBatchCommand", text);
}

} // namespace

bool CInputShard::parse(const QString &text, QString *reason)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,6})/(\\d{1,6})$"));
    const QRegularExpressionMatch match = form.match(text);
    const int k = match.hasMatch() ? match.captured(1).toInt() : 0;
    const int n = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (k < 1 || n < 1 || k > n) {
        *reason = tr("\"%1\" is not K/N with 1 <= K <= N (for example 2/8)").arg(text);
        return false;
    }
    index = k;
    count = n;
    return true;
}

int CInputShard::shardOf(const QString &relative, int count)
{
    // The first eight bytes of the SHA-1 of the path: the same on every
    // machine and in every run, and spread evenly over the shares.
    const QByteArray digest = QCryptographicHash::hash(relative.toUtf8(), QCryptographicHash::Sha1);
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | quint8(digest.at(i));
    return int(value % quint64(count)) + 1;
}

bool CInputShard::takes(const QString &relative) const
{
    return !isSet() || shardOf(relative, count) == index;
}

QVector<Input_Entry_struct> CInputShard::select(const QVector<Input_Entry_struct> &entries) const
{
    if (!isSet())
        return entries;
    QVector<Input_Entry_struct> taken;
    for (const Input_Entry_struct &entry : entries) {
        // An entry of a folder that cannot be read has no path below it.
        if (takes(entry.relative.isEmpty() ? entry.path : entry.relative))
            taken.append(entry);
    }
    return taken;
}
