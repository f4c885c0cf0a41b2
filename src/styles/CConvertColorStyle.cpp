/*
 * Reads the named colours of a scheme or style file into owned records, answers look-ups by name
 * and writes the records out in document order. The two hash indexes only borrow pointers from
 * colorStyles, so records and indexes are built and emptied together. Names and parent names are
 * translated while reading, so look-ups must ask for the translated name.
 */
#include "CConvertColorStyle.h"

#include "CConvertContext.h"
#include "CConvertUtils.h"

CConvertColorStyle::CConvertColorStyle(CConvertContext *context) : context(context) { }

CConvertColorStyle::~CConvertColorStyle()
{
    clear();
}

// The colour of "value" in the output notation. A "#" colour (also one
// made from a "$" colour) is a named reference: its name is translated.
QString CConvertColorStyle::readValue(const CXmlElement &color) const
{
    const QString attribute = QStringLiteral("value");
    QString value = context && context->utils ? context->utils->getColorFromAttr(color, attribute)
                                              : color.attribute(attribute);
    if (!value.contains(QLatin1Char('#')))
        return value;
    // Every "#" goes, not just a leading one: "a#b" is translated as "ab" and gets a single "#" in
    // front.
    value.remove(QLatin1Char('#'));
    return QLatin1Char('#') + CConvertContext::translateText(context, value);
}

void CConvertColorStyle::indexRecord(Modus_Color_Style_struct *record)
{
    // A later colour of the same name stays out of this index but remains in colorStyles, so it is
    // still written to the output.
    if (!byName.contains(record->name))
        byName.insert(record->name, record);
    const QPair<QString, QString> key(record->name, record->parentName);
    if (!byNameAndParent.contains(key))
        byNameAndParent.insert(key, record);
}

void CConvertColorStyle::fill(const CXmlDocument &doc, int mode)
{
    clear();
    const CXmlElement colors
        = CConvertUtils::styleRoot(doc, mode).firstChildElement(QStringLiteral("Colors"));
    for (CXmlElement color = colors.firstChildElement(QStringLiteral("Color")); !color.isNull();
         color = color.nextSiblingElement(QStringLiteral("Color"))) {
        auto *record = new Modus_Color_Style_struct;
        record->name
            = CConvertContext::translateText(context, color.attribute(QStringLiteral("name")));
        record->parentName = CConvertContext::translateText(
            context, color.attribute(QStringLiteral("parentName")));
        record->value = readValue(color);
        colorStyles.append(record);
        indexRecord(record);
    }
    count = colorStyles.size();
}

void CConvertColorStyle::serialize(CXmlDocument &doc, CXmlElement section)
{
    for (const Modus_Color_Style_struct *record : qAsConst(colorStyles)) {
        CXmlElement color = doc.createElement(QStringLiteral("Color"));
        color.setAttribute(QStringLiteral("name"), record->name);
        color.setAttribute(QStringLiteral("parentName"), record->parentName);
        color.setAttribute(QStringLiteral("value"), record->value);
        section.appendChild(color);
    }
}

QString CConvertColorStyle::getColorFromName(const QString &name)
{
    const Modus_Color_Style_struct *record = byName.value(name, nullptr);
    // An unknown name comes back unchanged, so a caller may pass a literal colour. getColorString
    // gives an empty string instead.
    return record ? record->value : name;
}

QString CConvertColorStyle::getColorString(const QString &name, const QString &parentName)
{
    const Modus_Color_Style_struct *record
        = byNameAndParent.value(QPair<QString, QString>(name, parentName), nullptr);
    return record ? record->value : QString();
}

void CConvertColorStyle::clear()
{
    // The indexes must not outlive the records, or a later look-up would return a freed one.
    byName.clear();
    byNameAndParent.clear();
    qDeleteAll(colorStyles);
    colorStyles.clear();
    count = 0;
}
