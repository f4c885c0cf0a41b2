/*
 * Loads the scheme-wide table of KA styles, converts each value while reading, and writes the
 * records out as KA elements. The state of a style is not read from the document but derived from
 * markers in its translated name. References to shared values, which start with "#", are kept as
 * references and not replaced by the values they name.
 */
#include "CConvertStyleTableKA.h"

#include "CConvertContext.h"
#include "CConvertUtils.h"

CConvertStyleTableKA::CConvertStyleTableKA(CConvertContext *context) : context(context) { }

CConvertStyleTableKA::~CConvertStyleTableKA()
{
    clear();
}

// An empty value stays empty. A value starting with "#" names a shared
// value: it is kept as "#" and the translated name. Any other value gets
// the conversion of its attribute.
QString CConvertStyleTableKA::readValue(
    const CXmlElement &ka, const QString &attribute, Conversion conversion) const
{
    QString value = ka.attribute(attribute);
    if (value.isEmpty())
        return value;
    if (value.at(0) == QLatin1Char('#')) {
        // Removes each "#" so that only the bare name is translated; a single one is put back in
        // front. "#Base" is thus translated as "Base", and "#A#B" as "AB".
        value.remove(QLatin1Char('#'));
        return QLatin1Char('#') + CConvertContext::translateText(context, value);
    }
    switch (conversion) {
    case Conversion::Translated:
        return CConvertContext::translateText(context, value);
    case Conversion::Colour:
        // Passes the element and attribute name instead of the value read above, because colourOf
        // does its own reading.
        return CConvertContext::colourOf(context, ka, attribute);
    case Conversion::Unchanged:
        break;
    }
    return value;
}

// The returned record belongs to the caller; fill hands it to kaStyles, which clear later empties
// and deletes.
Modus_Style_TableKA_struct *CConvertStyleTableKA::readStyle(const CXmlElement &ka)
{
    auto *record = new Modus_Style_TableKA_struct;
    record->name = CConvertContext::translateText(context, ka.attribute(QStringLiteral("name")));
    // Works on the translated name, so the name must be set first, and a translation that alters a
    // marker also alters the state.
    record->state = calcState(record->name);
    record->parentName
        = CConvertContext::translateText(context, ka.attribute(QStringLiteral("parentName")));
    record->mask = readValue(ka, QStringLiteral("mask"), Conversion::Translated);
    record->cross = readValue(ka, QStringLiteral("cross"), Conversion::Translated);
    record->colorCross = readValue(ka, QStringLiteral("colorCross"), Conversion::Colour);
    record->widthCross = readValue(ka, QStringLiteral("widthCross"), Conversion::Unchanged);
    record->heigthCross = readValue(ka, QStringLiteral("heigthCross"), Conversion::Unchanged);
    record->widthFrame = readValue(ka, QStringLiteral("widthFrame"), Conversion::Unchanged);
    record->colorFrame = readValue(ka, QStringLiteral("colorFrame"), Conversion::Colour);
    record->colorFill = readValue(ka, QStringLiteral("colorFill"), Conversion::Colour);
    record->diametr = readValue(ka, QStringLiteral("diametr"), Conversion::Unchanged);
    record->size = readValue(ka, QStringLiteral("size"), Conversion::Unchanged);
    return record;
}

void CConvertStyleTableKA::fill(const CXmlDocument &doc, int mode)
{
    clear();
    const CXmlElement table
        = CConvertUtils::styleRoot(doc, mode).firstChildElement(QStringLiteral("TableKA"));
    // If the table is missing, the search on a null element gives null, the loop doesn't run and
    // the list stays empty.
    for (CXmlElement ka = table.firstChildElement(QStringLiteral("KA")); !ka.isNull();
         ka = ka.nextSiblingElement(QStringLiteral("KA")))
        kaStyles.append(readStyle(ka));
    count = kaStyles.size();
}

// Example: "Key_OnTemp_1" does not contain "On_", because "Temp" stands between "On" and the
// underscore, so it falls through to the third rule and gives "onTemp". "On_Undef" gives "on", as
// that rule is checked earlier. A name without a marker, or with one in different case such as
// "on_", gives "main".
QString CConvertStyleTableKA::calcState(QString name)
{
    struct StateRule
    {
        const char *marker;
        const char *state;
    };
    // Checked in this order; the first marker found anywhere in the name wins.
    static const StateRule rules[] = {
        {"On_", "on"},
        {"Off_", "off"},
        {"OnTemp_", "onTemp"},
        {"OffTemp_", "offTemp"},
        {"Undef", "undef"},
    };
    // The order matters only for names holding several markers; moving a rule would change the
    // state of those styles.
    for (const StateRule &rule : rules) {
        if (name.contains(QLatin1String(rule.marker), Qt::CaseSensitive))
            return QLatin1String(rule.state);
    }
    return QStringLiteral("main");
}

void CConvertStyleTableKA::serialize(CXmlDocument &doc, CXmlElement section)
{
    // Attributes are written even when empty, so each KA element carries the same set.
    for (const Modus_Style_TableKA_struct *record : qAsConst(kaStyles)) {
        CXmlElement ka = doc.createElement(QStringLiteral("KA"));
        ka.setAttribute(QStringLiteral("name"), record->name);
        ka.setAttribute(QStringLiteral("parentName"), record->parentName);
        ka.setAttribute(QStringLiteral("state"), record->state);
        ka.setAttribute(QStringLiteral("mask"), record->mask);
        ka.setAttribute(QStringLiteral("cross"), record->cross);
        ka.setAttribute(QStringLiteral("colorCross"), record->colorCross);
        ka.setAttribute(QStringLiteral("widthCross"), record->widthCross);
        ka.setAttribute(QStringLiteral("heigthCross"), record->heigthCross);
        ka.setAttribute(QStringLiteral("widthFrame"), record->widthFrame);
        ka.setAttribute(QStringLiteral("colorFrame"), record->colorFrame);
        ka.setAttribute(QStringLiteral("colorFill"), record->colorFill);
        ka.setAttribute(QStringLiteral("diametr"), record->diametr);
        ka.setAttribute(QStringLiteral("size"), record->size);
        section.appendChild(ka);
    }
}

void CConvertStyleTableKA::clear()
{
    // Deletes the records before dropping their pointers. As fill begins with this call, pointers
    // to earlier records become invalid on each new read.
    qDeleteAll(kaStyles);
    kaStyles.clear();
    count = 0;
}
