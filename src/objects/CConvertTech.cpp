/*
 * Reads the technical data of one object from two XML elements, the object and its tech block, and
 * writes it back as attributes of an output element. fill() must run before serialize(): it
 * settles the switching state first, then reads the texts, and lets the steps for particular
 * object types replace some of those values. The type index from typeIndex() picks these steps on
 * reading and the type-specific attributes on writing. Measured values live in a separately
 * allocated record that exists only for measurement types, and serialize() uses its presence to
 * decide whether to write them. Lookups in the run's XSDE index come last because they need the
 * RTID read before.
 */
#include "CConvertTech.h"
#include "CModusTypes.h"

#include "CConvertContext.h"
#include "CConvertDiagnostika.h"
#include "CConvertObjectLink.h"
#include "CConvertSDE.h"
#include "CConvertSivraXSDE.h"
#include "CConvertType.h"
#include "CConvertUtils.h"

#include <QCoreApplication>

namespace {

// A set-point control list keeps at most this many set points.
const int maxSetpoints = 4;

// Looks the message up under the fixed context "CConvertTech", as a free function has no class
// context of its own. Text without a translation comes back unchanged.
QString tr(const char *text)
{
    return QCoreApplication::translate("CConvertTech", text);
}

// Only the ASCII digits 0 to 9 count. QChar::isDigit() would also accept the digits of other
// scripts.
bool containsDecimalDigit(const QStringRef &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= '0' && c.unicode() <= '9')
            return true;
    }
    return false;
}

} // namespace

// The three pointers are borrowed, and the destructor does not delete them. Any of them may be
// null, so a method has to test one before it dereferences it.
CConvertTech::CConvertTech(CConvertContext *context, CConvertType *type, CConvertSDE *sde)
    : context(context), type(type), sde(sde)
{ }

CConvertTech::~CConvertTech()
{
    clear();
}

// Drops only the measured values; the texts, the state and the XSDE results stay until the next
// fill(). Resetting the pointer makes repeated calls harmless and tells serialize() that there is
// nothing measured to write.
void CConvertTech::clear()
{
    delete measure;
    measure = nullptr;
}

// ---------------------------------------------------------------- helpers

int CConvertTech::typeIndex() const
{
    // The object's own index wins over the one of its type. With neither bound the result is 0.
    if (sde)
        return sde->typeIndex;
    return type ? type->typeIndex : 0;
}

// Without an SDE object the number is -1, and both the error messages and the XSDE lookups then
// carry that value.
int CConvertTech::tagNumber() const
{
    return sde ? sde->tagNumber : -1;
}

// The message is dropped silently when there is no context or it has no diagnostics, so reading
// goes on without either.
void CConvertTech::reportError(const QString &message, int level)
{
    if (context && context->diagnostika)
        context->diagnostika->addError(message, tagNumber(), level);
}

// ---------------------------------------------------------------- reading

void CConvertTech::fill(CXmlElement objectElement, CXmlElement techElement)
{
    // A negative line number is stored as 0. Without a context the field keeps its former value.
    if (context)
        sourceLine = qMax(0, context->modusLineNumber(techElement));
    // Must come before the position and substation steps, which overwrite the state it sets.
    fillClosed(objectElement, techElement);
    const int index = typeIndex();
    // Runs after fillClosed() so that a stated position beats the general state.
    if (CModusTypes::readsSwitchPosition(index))
        fillPosition_175(techElement);
    // Has to precede fillSubstationTP(), which replaces the voltage read here, and fillXsde(),
    // which needs the RTID.
    fillTexts(techElement);
    if (index == CModusTypes::FuseSwitch)
        fuseInstalled = techElement.attribute(QStringLiteral("fuseInstalled"));
    if (CModusTypes::hasSubstationTech(index))
        fillSubstationTP(techElement);
    // Any other type discards the measured values left by an earlier fill(), since serialize()
    // would otherwise write them for this object.
    if (CModusTypes::isMeasurement(index))
        fill134(objectElement, techElement);
    else
        clear();
    fillXsde();
}

// The object's own state wins; then the block's, the type's and "1". A
// block that is "alive" overrides every state not set on the object.
void CConvertTech::fillClosed(const CXmlElement &objectElement, const CXmlElement &techElement)
{
    // A switching state takes few values over all objects: shared.
    const auto shared = [this](const CXmlElement &element, const QString &name) {
        return CConvertContext::sharedAttribute(context, element, name);
    };
    // The sources are tried from strongest to weakest, and the first that is not empty ends the
    // search. For example, an object with "closed" 0 keeps 0 even if its block says "alive" 1.
    closed = shared(objectElement, QStringLiteral("closed"));
    if (!closed.isEmpty())
        return;
    const QStringView alive = techElement.attributeView(QStringLiteral("alive"));
    if (!alive.isEmpty()) {
        closed = context ? context->sharedText(alive) : alive.toString();
        return;
    }
    closed = shared(techElement, QStringLiteral("closed"));
    // Reached only when neither the object nor its block states anything. The final "1" guarantees
    // that the state is not empty when this method returns.
    if (closed.isEmpty() && type)
        closed = type->closed;
    if (closed.isEmpty())
        closed = QStringLiteral("1");
}

// Three-position devices (175, 44): "fPosition" 1 is open, 0 closed, 2 earthed.
void CConvertTech::fillPosition_175(const CXmlElement &techElement)
{
    // No position leaves the state as fillClosed() chose it.
    const QStringView position = techElement.attributeView(QStringLiteral("fPosition"));
    if (position.isEmpty())
        return;
    // The numbering runs opposite to the output for two of the positions: "1" is stored as "0" and
    // "0" as "1", while "2" stays "2". Any other text, such as "5", is stored as "0", the same as
    // open.
    if (position == QLatin1String("1"))
        closed = QStringLiteral("0");
    else if (position == QLatin1String("2"))
        closed = QStringLiteral("2");
    else if (position == QLatin1String("0"))
        closed = QStringLiteral("1");
    else
        closed = QStringLiteral("0");
}

void CConvertTech::fillTexts(const CXmlElement &techElement)
{
    // Kept as text because it is written back as it was read; fillXsde() converts it to a number
    // only for its lookup.
    rtid = techElement.attribute(QStringLiteral("RTID"));
    // Voltages and equipment classes repeat over the objects: shared.
    voltage = CConvertContext::sharedAttribute(context, techElement, QStringLiteral("voltage"));
    if (!voltage.isEmpty())
        voltage = CConvertContext::translate(context, voltage);
    className = CConvertContext::sharedAttribute(context, techElement, QStringLiteral("className"));
    keyLink = techElement.attribute(QStringLiteral("keyLink"));
    dispName = techElement.attribute(QStringLiteral("DispName"));
    dispNum = techElement.attribute(QStringLiteral("fDispNum"));
    // Every ampersand is taken out, not just the first, so "1&2" becomes "12".
    dispNum.remove(QLatin1Char('&'));
    aliasName = techElement.attribute(QStringLiteral("aliasName"));
    // Reduces the attribute to a flag: any text that contains "bg" becomes exactly "bg" and
    // everything else becomes empty. The test is case-sensitive.
    mark = techElement.attributeView(QStringLiteral("mark")).contains(QLatin1String("bg"))
        ? QStringLiteral("bg")
        : QString();
    wiklType = CConvertContext::sharedAttribute(context, techElement, QStringLiteral("wiklType"));
}

// All results are reset before the index is looked for, so a repeated fill() without an index
// cannot show the findings of the previous one. An index of -1 means that nothing was found.
void CConvertTech::fillXsde()
{
    xsdeObjectIndex = -1;
    xsdeTechIndex = -1;
    xsdeEquip.clear();
    xsdeMeasCount = 0;
    xsdeLinkType.clear();
    xsdeResource.clear();
    xsdeFound = false;
    xsdeLinkFound = false;
    CConvertSivraXSDE *index = context ? context->sivraXSDE : nullptr;
    if (!index)
        return;
    // toInt() gives 0 for an empty or non-numeric RTID, so such an object is looked up with 0. The
    // object's tag number is the other part of the key.
    xsdeFound = index->getTechObjInf(
        tagNumber(), rtid.toInt(), &xsdeObjectIndex, &xsdeTechIndex, &xsdeEquip, &xsdeMeasCount);
    // The link is looked up by tag number alone, so it may be found when the technical object is
    // not, and the other way round.
    xsdeLinkFound = index->getLinkInf(tagNumber(), &xsdeLinkType, &xsdeResource);
}

// ---------------------------------------------------------------- substations

void CConvertTech::fillSubstationTP(CXmlElement techElement)
{
    // Common to all substations; only the choice of device type below depends on the kind.
    fillVoltageTP(techElement);
    const int index = typeIndex();
    if (index == CModusTypes::PackageSubstation)
        fillDeviceType_385(techElement);
    else if (index == CModusTypes::ClosedSubstation)
        fillDeviceType_386(techElement);
}

// "fVoltages" lists the voltages of the substation separated by "@"; parts
// without a digit are no voltage. The last voltage is the one kept.
void CConvertTech::fillVoltageTP(const CXmlElement &techElement)
{
    // The list needs a named variable that lives to the end of the method: the parts and the last
    // voltage are QStringRefs that point into it and hold no text themselves.
    const QString list = techElement.attribute(QStringLiteral("fVoltages"));
    const QVector<QStringRef> parts = list.splitRef(QLatin1Char('@'));
    int voltageCount = 0;
    QStringRef last;
    for (const QStringRef &part : parts) {
        if (!containsDecimalDigit(part))
            continue;
        if (voltageCount > 0)
            reportError(tr("fillSubstationTP(): More then one Voltage"), 1);
        ++voltageCount;
        last = part;
    }
    // When nothing qualifies, the voltage that fillTexts() read from the "voltage" attribute
    // remains in force.
    if (voltageCount == 0)
        reportError(tr("fillSubstationTP(): No Voltage at all"), 1);
    else
        voltage = CConvertContext::translate(context, last.toString());
}

// Maps the number in "nType" to a device name and hands it to the SDE object, as this class keeps
// no copy. A missing, non-numeric or unlisted number gives "KTP": "2" ends there, while "8" gives
// "RP".
void CConvertTech::fillDeviceType_385(const CXmlElement &techElement)
{
    const QString nType = techElement.attribute(QStringLiteral("nType"));
    QString device = QStringLiteral("KTP");
    if (!nType.isEmpty()) {
        switch (nType.toInt()) {
        case 1:
            device = QStringLiteral("MTP");
            break;
        case 3:
            device = QStringLiteral("KTP1");
            break;
        case 8:
            device = QStringLiteral("RP");
            break;
        case 9:
            device = QStringLiteral("3TP");
            break;
        case 10:
            device = QStringLiteral("KTP3");
            break;
        case 11:
            device = QStringLiteral("MTP3");
            break;
        default:
            break;
        }
    }
    if (sde)
        sde->deviceType = device;
    // Replaces the state chosen by fillClosed() with the plain attribute of the tech block. The
    // object's own state, "alive", the type's state and the default "1" do not count here, and a
    // missing attribute leaves the state empty.
    closed = techElement.attribute(QStringLiteral("closed"));
}

// Same scheme with "ZTP1" as the fallback: 1 gives "ZTP2", 3 gives "ZTP3" and any other number
// "ZTP1". The switching state from fillClosed() is left alone.
void CConvertTech::fillDeviceType_386(const CXmlElement &techElement)
{
    const QString nType = techElement.attribute(QStringLiteral("nType"));
    QString device = QStringLiteral("ZTP1");
    if (!nType.isEmpty()) {
        const int value = nType.toInt();
        if (value == 1)
            device = QStringLiteral("ZTP2");
        else if (value == 3)
            device = QStringLiteral("ZTP3");
    }
    if (sde)
        sde->deviceType = device;
}

// ---------------------------------------------------------------- measured values

void CConvertTech::fill134(CXmlElement objectElement, CXmlElement techElement)
{
    // Frees the record of an earlier fill() before the pointer is overwritten, which would
    // otherwise leak it.
    clear();
    // Owned by this object and released by clear(). The four steps below write into it without a
    // null test, so it must exist before they run.
    measure = new Modus_Tech134_struct;
    fillMeasureTech_134(techElement);
    fillMeasureObject_134(objectElement);
    fillMeasureColours_134(objectElement);
    fillMeasureStyle_134(objectElement);
}

void CConvertTech::fillMeasureTech_134(const CXmlElement &techElement)
{
    measure->minValue = techElement.attribute(QStringLiteral("minValue"));
    measure->maxValue = techElement.attribute(QStringLiteral("maxValue"));
    measure->nominal = techElement.attribute(QStringLiteral("nominal"));
    measure->value = techElement.attribute(QStringLiteral("value"));
    measure->valUnits
        = CConvertContext::translate(context, techElement.attribute(QStringLiteral("valUnits")));
    // The plain set points are passed on as they stand; only the control list below is shortened
    // and translated.
    measure->ustavki = techElement.attribute(QStringLiteral("ustavki"));
    measure->ustavkiControl = techElement.attribute(QStringLiteral("ustavkiControl"));
    if (!measure->ustavkiControl.isEmpty())
        measure->ustavkiControl = convertUstavkiControl_134(measure->ustavkiControl);
}

void CConvertTech::fillMeasureObject_134(const CXmlElement &objectElement)
{
    // The drawing settings come from the object, with those of its type as the fallback and an
    // empty text if no type is bound. "accuracy" has no such fallback.
    measure->drawValUnit
        = CConvertUtils::orDefault(objectElement.attribute(QStringLiteral("drawValUnit")),
            type ? type->drawValUnit : QString());
    measure->scaleText = CConvertUtils::orDefault(
        objectElement.attribute(QStringLiteral("scaleText")), type ? type->scaleText : QString());
    measure->accuracy = objectElement.attribute(QStringLiteral("accuracy"));
    // An object that states an empty format keeps it: only a missing
    // attribute takes the type's format.
    const QString formatName = QStringLiteral("formatVal");
    if (objectElement.hasAttribute(formatName))
        measure->formatVal = objectElement.attribute(formatName);
    else if (type)
        measure->formatVal = type->formatVal;
    measure->flowDirection
        = CConvertUtils::orDefault(objectElement.attribute(QStringLiteral("flowDirection")),
            type ? type->flowDirection : QString());
}

// The method can be const although it fills the record, because const covers the pointer and not
// the data behind it. Colours are taken from the object alone; the type supplies none.
void CConvertTech::fillMeasureColours_134(const CXmlElement &objectElement) const
{
    measure->bgColor = CConvertContext::colourOf(context, objectElement, QStringLiteral("bgColor"));
    measure->colorPhon
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("colorPhon"));
    measure->colorNumValue
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("colorNumValue"));
    measure->colorValue
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("colorValue"));
    measure->clrMaxAlarm
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("clrMaxAlarm"));
    measure->clrMaxAlarmText
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("clrMaxAlarmText"));
    measure->clrMinAlarm
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("clrMinAlarm"));
    measure->clrMinAlarmText
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("clrMinAlarmText"));
    measure->clrMaxUstavka
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("clrMaxUstavka"));
    measure->clrMaxUstavkaText
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("clrMaxUstavkaText"));
    measure->clrMinUstavka
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("clrMinUstavka"));
    measure->clrMinUstavkaText
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("clrMinUstavkaText"));
    measure->calculateColorPhon
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("calculateColorPhon"));
    measure->colorFlowDirection
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("colorFlowDirection"));
}

void CConvertTech::fillMeasureStyle_134(const CXmlElement &objectElement) const
{
    // The attribute names read here begin with a capital letter, while serializeMeasureColours()
    // writes the same values with a small one.
    measure->highlightZero
        = CConvertUtils::orDefault(objectElement.attribute(QStringLiteral("HighlightZero")),
            type ? type->highlightZero : QString());
    measure->colorZero
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("ColorZero"));
    measure->colorZeroText
        = CConvertContext::colourOf(context, objectElement, QStringLiteral("ColorZeroText"));

    // A missing attribute and an empty one mean different things: missing gives "[BOLD]", present
    // but empty gives "[NORMAL]". That is why presence is tested before the value is read.
    const QString fontStylesName = QStringLiteral("fontStyles");
    if (!objectElement.hasAttribute(fontStylesName))
        measure->fontStyles = QStringLiteral("[BOLD]");
    else
        measure->fontStyles = CConvertUtils::orDefault(
            objectElement.attribute(fontStylesName), QStringLiteral("[NORMAL]"));
    measure->fontName = objectElement.attribute(QStringLiteral("fontName"));

    // The bar's colour and style sit on a child element here but are written as plain attributes,
    // "colorBar" and "brushStyleBar", of the output element.
    const CXmlElement brushBar = objectElement.firstChildElement(QStringLiteral("BrushBar"));
    measure->colorBar = CConvertContext::colourOf(context, brushBar, QStringLiteral("color"));
    measure->brushStyleBar = brushBar.attribute(QStringLiteral("BrushStyle"));
    if (!measure->brushStyleBar.isEmpty())
        measure->brushStyleBar = CConvertContext::translate(context, measure->brushStyleBar);
}

// "[a,b,c]" becomes "a,b,c" with every name translated; at most four set
// points are kept. Only the kept parts are looked at, so a huge list costs
// no more than one pass over the text.
QString CConvertTech::convertUstavkiControl_134(QString text)
{
    // An explicitly empty list keeps its brackets, so it stays distinguishable from an attribute
    // that is not there.
    if (text == QLatin1String("[]"))
        return text;
    // Brackets are removed wherever they stand, not only at the two ends.
    QString remainder = text;
    remainder.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    if (remainder.isEmpty())
        return remainder;

    QStringList kept;
    int start = 0;
    bool more = false;
    while (true) {
        // Tested before the next part is cut, so the limit is noticed only if text follows a
        // fourth comma. "[a,b,c,d]" ends through the branch without a comma and gives no report;
        // "[a,b,c,d,e]" keeps "a,b,c,d" and reports.
        if (kept.size() == maxSetpoints) {
            more = true;
            break;
        }
        // Empty parts count as set points: "a,,b" yields three. This keeps each later set point at
        // its position in the list.
        const int comma = remainder.indexOf(QLatin1Char(','), start);
        if (comma < 0) {
            kept.append(remainder.mid(start));
            break;
        }
        kept.append(remainder.mid(start, comma - start));
        start = comma + 1;
    }
    if (more)
        reportError(tr("Number of setpoints > 4 ! Set to 4."), 3);
    // Translation waits until the list is cut, so names beyond the limit are not translated.
    for (QString &part : kept)
        part = CConvertContext::translate(context, part);
    return kept.join(QLatin1Char(','));
}

// ---------------------------------------------------------------- writing

void CConvertTech::serialize(CXmlDocument &doc, CXmlElement element)
{
    // The document is not needed because everything is written as attributes of the given element
    // and no child element is created here.
    Q_UNUSED(doc);
    // Empty values are left out. The equipment class, the source line and the XSDE results are
    // read by fill() but not written by this method.
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("closed"), closed);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("RTID"), rtid);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("voltage"), voltage);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("keyLink"), keyLink);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("DispName"), dispName);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("fDispNum"), dispNum);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("aliasName"), aliasName);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("wiklType"), wiklType);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("mark"), mark);

    const int index = typeIndex();
    if (index == CModusTypes::FuseSwitch)
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("fuseInstalled"), fuseInstalled);
    // A link object adds its own technical attributes to the same element, after the common ones.
    if (index == CModusTypes::ObjectLink && sde && sde->objectLink)
        sde->objectLink->serializeTech(element);
    // Set only when the last fill() met a measurement type, so no second test of the type is
    // needed.
    if (measure)
        serializeMeasure(element);
}

// Relies on the caller's check that the record exists.
void CConvertTech::serializeMeasure(CXmlElement element)
{
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("minValue"), measure->minValue);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("maxValue"), measure->maxValue);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("nominal"), measure->nominal);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("valUnits"), measure->valUnits);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("formatVal"), measure->formatVal);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("ustavki"), measure->ustavki);
    CConvertUtils::setIfNotEmpty(
        element, QStringLiteral("ustavkiControl"), measure->ustavkiControl);
    // The measured value changes its name on the way: it is read from "value" and written as
    // "valueDefault".
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("valueDefault"), measure->value);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("accuracy"), measure->accuracy);
    // fill134() reads these three for every measurement type, but they are written for this one
    // index only.
    if (typeIndex() == CModusTypes::Measurement) {
        CConvertUtils::setIfNotEmpty(
            element, QStringLiteral("flowDirection"), measure->flowDirection);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("drawValUnit"), measure->drawValUnit);
        CConvertUtils::setIfNotEmpty(element, QStringLiteral("scaleText"), measure->scaleText);
    }
    serializeMeasureColours(element);
}

// Also writes the zero highlighting, the font and the bar style along with the colours. It runs
// for every type that has a record, outside the test on the index in serializeMeasure().
void CConvertTech::serializeMeasureColours(CXmlElement element)
{
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("bgColor"), measure->bgColor);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("colorPhon"), measure->colorPhon);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("colorNumValue"), measure->colorNumValue);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("clrMaxAlarm"), measure->clrMaxAlarm);
    CConvertUtils::setIfNotEmpty(
        element, QStringLiteral("clrMaxAlarmText"), measure->clrMaxAlarmText);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("clrMinAlarm"), measure->clrMinAlarm);
    CConvertUtils::setIfNotEmpty(
        element, QStringLiteral("clrMinAlarmText"), measure->clrMinAlarmText);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("clrMaxUstavka"), measure->clrMaxUstavka);
    CConvertUtils::setIfNotEmpty(
        element, QStringLiteral("clrMaxUstavkaText"), measure->clrMaxUstavkaText);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("clrMinUstavka"), measure->clrMinUstavka);
    CConvertUtils::setIfNotEmpty(
        element, QStringLiteral("clrMinUstavkaText"), measure->clrMinUstavkaText);
    CConvertUtils::setIfNotEmpty(
        element, QStringLiteral("colorFlowDirection"), measure->colorFlowDirection);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("highlightZero"), measure->highlightZero);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("colorZero"), measure->colorZero);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("colorZeroText"), measure->colorZeroText);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("fontStyles"), measure->fontStyles);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("fontName"), measure->fontName);
    CConvertUtils::setIfNotEmpty(
        element, QStringLiteral("calculateColorPhon"), measure->calculateColorPhon);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("colorValue"), measure->colorValue);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("colorBar"), measure->colorBar);
    CConvertUtils::setIfNotEmpty(element, QStringLiteral("brushStyleBar"), measure->brushStyleBar);
}
