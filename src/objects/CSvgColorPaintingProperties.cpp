/*
 * Turns colour text into a QColor, accepting rgb(r, g, b), three or six hex digits after "#", and
 * colour names made of letters. Text in no accepted form gives an invalid colour and raises the
 * caller's flag.
 */
#include "CSvgColorPaintingProperties.h"

#include <QRegularExpression>

namespace {

QColor rgbFunction(const QString &text, bool *matched)
{
    static const QRegularExpression pattern(
        QStringLiteral("^rgb\\(\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*\\)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    *matched = false;
    if (!match.hasMatch())
        return QColor();
    const int r = match.captured(1).toInt();
    const int g = match.captured(2).toInt();
    const int b = match.captured(3).toInt();
    // The pattern admits up to 999, so rgb(300,0,0) gets this far and is refused here.
    if (r > 255 || g > 255 || b > 255)
        return QColor();
    *matched = true;
    return QColor(r, g, b);
}

bool isHexColour(const QString &text)
{
    // QColor alone would also take other digit counts.
    static const QRegularExpression pattern(QStringLiteral("^#([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6})$"));
    return pattern.match(text).hasMatch();
}

bool isColourName(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]+$"));
    return pattern.match(text).hasMatch() && QColor::isValidColor(text);
}

} // namespace

QColor CSvgColorPaintingProperties::GetColorFromString(const QString &text, bool *flag)
{
    const QString trimmed = text.trimmed();
    bool matched = false;
    QColor colour = rgbFunction(trimmed, &matched);
    if (matched)
        return colour;
    if (isHexColour(trimmed) || isColourName(trimmed))
        return QColor(trimmed);
    // Set only on failure and not reset on success, so the caller must initialise it to false.
    if (flag)
        *flag = true;
    return QColor();
}
