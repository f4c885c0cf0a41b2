/*
 * Loads the table of line styles, replaces inherited values by those of the parent, and writes the
 * result. Reading runs in a fixed order: records first, then the index of root styles, then the
 * three conversion passes that look parents up in that index. Only width, colour and fRadius are
 * inherited; background colour and style are kept as read. Writing translates the names inside the
 * records themselves, so it changes the object's state.
 */
#include "CConvertLineStyle.h"

#include "CConvertContext.h"
#include "CConvertUtils.h"

CConvertLineStyle::CConvertLineStyle(CConvertContext *context) : context(context) { }

CConvertLineStyle::~CConvertLineStyle()
{
    clear();
}

// Returns a new record that the caller must take over; fill does so by appending it to lineStyles.
// Names stay untranslated here, because parents are matched by the names as read.
Modus_Line_Style_struct *CConvertLineStyle::readLineStyle(const CXmlElement &element) const
{
    auto *record = new Modus_Line_Style_struct;
    record->name = element.attribute(QStringLiteral("name"));
    record->parentName = element.attribute(QStringLiteral("parentName"));
    record->color = CConvertContext::colourOf(context, element, QStringLiteral("color"));
    record->bgColor = CConvertContext::colourOf(context, element, QStringLiteral("bgColor"));
    record->style
        = CConvertContext::translateText(context, element.attribute(QStringLiteral("style")));
    record->width = element.attribute(QStringLiteral("width"));
    record->fRadius = element.attribute(QStringLiteral("fRadius"));
    return record;
}

// The mode is passed on to select the root element under which TableLineStyles is searched.
void CConvertLineStyle::fill(const CXmlDocument &doc, int mode)
{
    clear();
    const CXmlElement table
        = CConvertUtils::styleRoot(doc, mode).firstChildElement(QStringLiteral("TableLineStyles"));
    for (CXmlElement element = table.firstChildElement(QStringLiteral("LineStyle"));
         !element.isNull(); element = element.nextSiblingElement(QStringLiteral("LineStyle")))
        lineStyles.append(readLineStyle(element));
    count = lineStyles.size();
    // Has to run before the conversions: with an empty index no parent would be found and
    // inherited values would stay unresolved.
    indexRootStyles();
    convertWidth();
    convertColor();
    convertFRadius();
}

// Rebuilds the index from scratch. When several root styles share a name, the first in the table
// wins, and derived styles are never entered.
void CConvertLineStyle::indexRootStyles()
{
    rootStyles.clear();
    for (Modus_Line_Style_struct *record : qAsConst(lineStyles)) {
        if (record->parentName.isEmpty() && !rootStyles.contains(record->name))
            rootStyles.insert(record->name, record);
    }
}

// The root style a "#" value is inherited from, or null when the value is
// not inherited or no root style of that name exists.
const Modus_Line_Style_struct *CConvertLineStyle::inheritedFrom(
    const QString &parentName, const QString &value) const
{
    if (value.isEmpty() || value.at(0) != QLatin1Char('#'))
        return nullptr;
    return rootStyles.value(parentName, nullptr);
}

// Example: with a root "A" of width "2", a style whose parent is "A" and whose width is "#" gets
// "2", while a width of "3" is returned as it is. If the parent is unknown or is itself derived,
// the "#" value comes back unchanged.
QString CConvertLineStyle::getParentWidth(const QString &parentName, const QString &value)
{
    const Modus_Line_Style_struct *parent = inheritedFrom(parentName, value);
    return parent ? parent->width : value;
}

// The "#" test is applied to the colour as colourOf returned it during reading, not to the raw
// attribute.
QString CConvertLineStyle::getParentColor(const QString &parentName, const QString &value)
{
    const Modus_Line_Style_struct *parent = inheritedFrom(parentName, value);
    return parent ? parent->color : value;
}

QString CConvertLineStyle::getParentFRadius(const QString &parentName, const QString &value)
{
    const Modus_Line_Style_struct *parent = inheritedFrom(parentName, value);
    return parent ? parent->fRadius : value;
}

void CConvertLineStyle::convertWidth()
{
    // Only derived styles are changed and only root styles are read from, so the result doesn't
    // depend on the order of the records.
    for (Modus_Line_Style_struct *record : qAsConst(lineStyles)) {
        if (!record->parentName.isEmpty())
            record->width = getParentWidth(record->parentName, record->width);
    }
}

void CConvertLineStyle::convertColor()
{
    for (Modus_Line_Style_struct *record : qAsConst(lineStyles)) {
        if (!record->parentName.isEmpty())
            record->color = getParentColor(record->parentName, record->color);
    }
}

void CConvertLineStyle::convertFRadius()
{
    for (Modus_Line_Style_struct *record : qAsConst(lineStyles)) {
        if (!record->parentName.isEmpty())
            record->fRadius = getParentFRadius(record->parentName, record->fRadius);
    }
}

void CConvertLineStyle::serialize(CXmlDocument &doc, CXmlElement section)
{
    for (Modus_Line_Style_struct *record : qAsConst(lineStyles)) {
        CXmlElement element = doc.createElement(QStringLiteral("LineStyle"));
        // The translated name is stored back in the record, so a later call would pass an already
        // translated name to translateText.
        record->name = CConvertContext::translateText(context, record->name);
        element.setAttribute(QStringLiteral("name"), record->name);
        element.setAttribute(QStringLiteral("color"), record->color);
        element.setAttribute(QStringLiteral("bgColor"), record->bgColor);
        element.setAttribute(QStringLiteral("style"), record->style);
        element.setAttribute(QStringLiteral("width"), record->width);
        element.setAttribute(QStringLiteral("fRadius"), record->fRadius);
        if (!record->parentName.isEmpty()) {
            QString parentName = record->parentName;
            // Strips each "#" in the name, not only a leading one, before translation.
            parentName.remove(QLatin1Char('#'));
            record->parentName = CConvertContext::translateText(context, parentName);
            element.setAttribute(QStringLiteral("parentName"), record->parentName);
            // The state attribute marks the place in the hierarchy: "off" for a style with a
            // parent, "on" for a root style.
            element.setAttribute(QStringLiteral("state"), QStringLiteral("off"));
        } else {
            element.setAttribute(QStringLiteral("state"), QStringLiteral("on"));
        }
        section.appendChild(element);
    }
    // Names and parent names are now the translated ones; keep the look-ups
    // in step with the records.
    indexRootStyles();
}

void CConvertLineStyle::clear()
{
    // The index only borrows pointers from lineStyles, so it is emptied before the records are
    // deleted.
    rootStyles.clear();
    qDeleteAll(lineStyles);
    lineStyles.clear();
    count = 0;
}
