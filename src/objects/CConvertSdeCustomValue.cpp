/*
 * Reads the "customValue" children of one object element into owned records and later writes them
 * out as "customValue" children of an output element. Filling settles both the signal kind and the
 * output value, so writing just copies texts. A child whose name leads to no signal kind leaves no
 * record. The list holds raw pointers freed by clear(), and count repeats its size after a fill or
 * a clear.
 */
#include "CConvertSdeCustomValue.h"

#include "CConvertContext.h"
#include "CConvertUtils.h"

#include <QStringList>

namespace {

const char signalDecimal[] = "signal_decimal";

} // namespace

CConvertSdeCustomValue::CConvertSdeCustomValue(CConvertContext *context) : context(context) { }

CConvertSdeCustomValue::~CConvertSdeCustomValue()
{
    clear();
}

void CConvertSdeCustomValue::clear()
{
    qDeleteAll(values);
    values.clear();
    count = 0;
}

bool CConvertSdeCustomValue::isSignalKind(const QString &word)
{
    return word == QLatin1String("signal_text") || word == QLatin1String(signalDecimal)
        || isColourKind(word);
}

bool CConvertSdeCustomValue::isColourKind(const QString &kind)
{
    return kind == QLatin1String("signal_color") || kind == QLatin1String("signal_text_color")
        || kind == QLatin1String("signal_text_bkg");
}

void CConvertSdeCustomValue::fill(CXmlElement objectElement)
{
    // Filling again replaces the earlier records and frees them instead of adding to them.
    clear();
    for (CXmlElement element = objectElement.firstChildElement(QStringLiteral("customValue"));
         !element.isNull(); element = element.nextSiblingElement(QStringLiteral("customValue"))) {
        if (Modus_CustomValue_struct *record = readOneValue(element))
            values.append(record);
    }
    count = values.size();
}

// The name is "<base>_<suffix>": the base, translated, must be a signal kind
// and the suffix tells values of the same kind apart. A name that translates
// as a whole to "signal_decimal" has no suffix. Returns null for a value that
// drives no known signal.
Modus_CustomValue_struct *CConvertSdeCustomValue::readOneValue(const CXmlElement &element) const
{
    const QString name = element.attribute(QStringLiteral("name"));
    // Empty parts are kept: "a__b" has three parts.
    QStringList parts = name.split(QLatin1Char('_'));
    // A name without an underscore is dropped here, before any translation is tried.
    if (parts.size() < 2)
        return nullptr;

    QString base;
    QString suffix;
    bool hasSuffix = false;
    if (CConvertContext::translate(context, name) == QLatin1String(signalDecimal)) {
        base = QLatin1String(signalDecimal);
    } else {
        // For "a_b_7" the suffix is "7" and "a_b" is what gets translated; the suffix goes into
        // the kind as read.
        suffix = parts.takeLast();
        hasSuffix = true;
        base = CConvertContext::translate(context, parts.join(QLatin1Char('_')));
    }
    if (!isSignalKind(base))
        return nullptr;

    auto *record = new Modus_CustomValue_struct;
    record->name = name;
    record->value = element.attribute(QStringLiteral("value"));
    // Colour kinds need the value in the output colour notation; text and decimal signals pass it
    // on unchanged.
    record->outputValue = isColourKind(base)
        ? CConvertContext::colourOf(context, element, QStringLiteral("value"))
        : record->value;
    record->kind = hasSuffix ? base + QLatin1Char('_') + suffix : base;
    return record;
}

void CConvertSdeCustomValue::serializeCustomValueTags(CXmlDocument &doc, CXmlElement objectElement)
{
    for (const Modus_CustomValue_struct *record : qAsConst(values)) {
        CXmlElement element = doc.createElement(QStringLiteral("customValue"));
        if (!record->kind.isEmpty())
            element.setAttribute(QStringLiteral("name"), record->kind);
        // An empty value leaves out the attribute, but the element is still written.
        if (!record->outputValue.isEmpty())
            element.setAttribute(QStringLiteral("value"), record->outputValue);
        objectElement.appendChild(element);
    }
}
