/*
 * Converts one scheme object: readOneSDE takes its source element apart into members, and the
 * serializeOne methods write those members out as an element with Property_View, Property_Tech and
 * similar children. fillAttributes must run first, because it sets typeIndex, which decides what
 * the later fill steps read and which rows the writers add. Values that belong to certain types
 * live in a TypeTexts block created on demand, while Tech, LineStyle, KAStyles and the like become
 * owned helper objects that exist when the source has the matching child. Colours are settled in
 * stages, the object's own value first and the type's value after it, so the order of those reads
 * is part of the result. Attached parts such as composite, terminal, transformer and container
 * take over sizes, lines or extra elements at fixed points of the writing.
 */
#include "CConvertSDE.h"
#include "CModusTypes.h"

#include "CConversionAudit.h"
#include "CConvertColorStyle.h"
#include "CConvertContext.h"
#include "CConvertDiagnostika.h"
#include "CConvertKAStyles.h"
#include "CConvertObjectLink.h"
#include "CConvertParamText.h"
#include "CConvertPictures.h"
#include "CConvertSdeCustomValue.h"
#include "CConvertSdeLineStyle.h"
#include "CConvertTech.h"
#include "CConvertType.h"
#include "CConvertUtils.h"
#include "CModusNumber.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// Minus the truncated angle. A value beyond the int range saturates and one
// that is not a number reads as 0, instead of an undefined conversion.
int negatedAngle(float value)
{
    // This test has to come before the limiting below: a comparison with a NaN is false, so
    // std::min and std::max would not limit it reliably. An infinity also ends here and gives 0;
    // it does not saturate.
    if (!std::isfinite(value))
        return 0;
    // The upper limit is 2147483648 and not 2147483647, because a float cannot hold the latter.
    // Both limits fit a qint64, so the conversion below is defined.
    const float limited = std::max(-2147483648.0f, std::min(value, 2147483648.0f));
    // The cast truncates towards zero before the sign changes: 90.7 becomes 90 and then -90.
    // Negating in 64 bits matters at the lower limit, where -2147483648 turns into 2147483648, one
    // more than an int holds, and clampToInt has to bring it back.
    return CConvertUtils::clampToInt(-qint64(limited));
}

// Appends the text QString::number gives an int, without a string of its own.
void appendDecimal(QString &text, int value)
{
    // The longest int, -2147483648, takes 11 characters, so 12 are enough. No terminating zero is
    // stored; the length is passed along with the pointer.
    char digits[12];
    // The digits come out lowest first, so the buffer is filled from its end and end points at the
    // first used character. For 407 the loop stores 7, 0 and 4, and the text starts at index 9.
    int end = int(sizeof(digits));
    // Subtracting in unsigned arithmetic gives the magnitude of the smallest int as well: 0 -
    // 2147483648 wraps to 2147483648, whereas negating the int itself would overflow.
    auto magnitude = value < 0 ? 0u - quint32(value) : quint32(value);
    // The test stands at the end so that 0 still yields one digit.
    do {
        digits[--end] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        digits[--end] = '-';
    text += QLatin1String(digits + end, int(sizeof(digits)) - end);
}

// Maps the numeric BrushStyle code to the name that is written out. Codes outside 2 to 7 give an
// empty name, and serializePropertyView then writes no brushStyle attribute.
QString brushStyleName(QStringView text)
{
    switch (CModusNumber::toInt(text)) {
    case 2:
        return QStringLiteral("HorPattern");
    case 3:
        return QStringLiteral("VerPattern");
    case 4:
        return QStringLiteral("FDiagPattern");
    case 5:
        return QStringLiteral("BDiagPattern");
    case 6:
        return QStringLiteral("CrossPattern");
    case 7:
        return QStringLiteral("DiagCrossPattern");
    default:
        return QString();
    }
}

// Attributes some types read into a text of their own: as text or as a
// colour, the colour with the type's value of the same role when the object
// has none and the row names one. One row per type and attribute.
enum class Read { Text, Colour };

// One rule of the table below. The pointers to members let a single loop in fillType4Attributes
// fill differing TypeTexts members without a branch for each type.
struct AttributeRow
{
    int typeIndex;
    const char *attribute;
    // Where the value is stored. The attribute and the member need not share a name: colorOn of a
    // MultiStateIndicator goes to color0 and its inText to text0.
    QString CConvertSDE::TypeTexts::*member;
    Read read;
    // Null when the type offers no value for this role. It is looked at for Colour rows alone, so
    // a Text row leaves it null.
    QString CConvertType::*typeFallback;
};

// Members are shared between types: color1, color2 and text0 serve both MultiStateIndicator and
// CustomElement with different meanings. An object has one typeIndex, so the uses do not meet, but
// serializeSignalView must read a member under the same type that filled it here. A new row
// therefore needs a matching output row there.
constexpr AttributeRow attributeRows[] = {
    {CModusTypes::Text, "fNoDelimiter", &CConvertSDE::TypeTexts::fNoDelimiter, Read::Text, nullptr},
    {CModusTypes::CableLine, "cableMufta", &CConvertSDE::TypeTexts::cableMufta, Read::Text,
        nullptr},
    {CModusTypes::Reactor, "fDoubleLine", &CConvertSDE::TypeTexts::fDoubleLine, Read::Text,
        nullptr},
    {CModusTypes::Reactor, "fArrowType", &CConvertSDE::TypeTexts::fArrowType, Read::Text, nullptr},
    {CModusTypes::ShuntReactor, "fDoubleLine", &CConvertSDE::TypeTexts::fDoubleLine, Read::Text,
        nullptr},
    {CModusTypes::ShuntReactor, "fArrowType", &CConvertSDE::TypeTexts::fArrowType, Read::Text,
        nullptr},
    {CModusTypes::DoubleDevice, "double", &CConvertSDE::TypeTexts::doubleValue, Read::Text,
        nullptr},
    {CModusTypes::MeasurementBar, "orientationBar", &CConvertSDE::TypeTexts::orientationBar,
        Read::Text, nullptr},
    {CModusTypes::MultiStateIndicator, "colorOn", &CConvertSDE::TypeTexts::color0, Read::Colour,
        &CConvertType::colorOn},
    {CModusTypes::MultiStateIndicator, "colorOff", &CConvertSDE::TypeTexts::color1, Read::Colour,
        &CConvertType::colorOff},
    {CModusTypes::MultiStateIndicator, "colorW", &CConvertSDE::TypeTexts::color2, Read::Colour,
        nullptr},
    {CModusTypes::MultiStateIndicator, "colorText0", &CConvertSDE::TypeTexts::colorText0,
        Read::Colour, nullptr},
    {CModusTypes::MultiStateIndicator, "colorText1", &CConvertSDE::TypeTexts::colorText1,
        Read::Colour, nullptr},
    {CModusTypes::MultiStateIndicator, "colorText2", &CConvertSDE::TypeTexts::colorText2,
        Read::Colour, nullptr},
    {CModusTypes::MultiStateIndicator, "inText", &CConvertSDE::TypeTexts::text0, Read::Text,
        nullptr},
    {CModusTypes::MultiStateIndicator, "text1", &CConvertSDE::TypeTexts::text1, Read::Text,
        nullptr},
    {CModusTypes::MultiStateIndicator, "text2", &CConvertSDE::TypeTexts::text2, Read::Text,
        nullptr},
    {CModusTypes::CustomElement, "color1", &CConvertSDE::TypeTexts::color1, Read::Colour, nullptr},
    {CModusTypes::CustomElement, "color2", &CConvertSDE::TypeTexts::color2, Read::Colour, nullptr},
    {CModusTypes::CustomElement, "color3", &CConvertSDE::TypeTexts::color3, Read::Colour, nullptr},
    {CModusTypes::CustomElement, "color4", &CConvertSDE::TypeTexts::color4, Read::Colour, nullptr},
    {CModusTypes::CustomElement, "fState", &CConvertSDE::TypeTexts::text0, Read::Text, nullptr},
};

// Whether an object without a colour of its own takes its type's; symbols,
// points and substation composites do not.
bool takesTypeColour(const CConvertType *type)
{
    // Without a type the class is an empty string, which differs from the three names, so the
    // answer is true. Callers must still check type before they read its colour.
    const QString objectClass = type ? type->objectClass : QString();
    return objectClass != QLatin1String("object") && objectClass != QLatin1String("point")
        && objectClass != QLatin1String("compositeTP");
}

} // namespace

// The geometry helper receives this pointer while the object is still being built, together with
// the same context and type the object keeps.
CConvertSDE::CConvertSDE(CConvertContext *context, CConvertType *type)
    : geometry(context, this, type), context(context), type(type)
{
    // typeIndex is set here so that the object answers for its type before anything is read;
    // fillAttributes sets it again at the start of a read.
    if (type)
        typeIndex = type->typeIndex;
}

CConvertSDE::~CConvertSDE()
{
    // clear() drops the parts and helpers but leaves the TypeTexts block, so that block is deleted
    // separately. Deleting it is harmless when no text was ever stored, since the pointer is then
    // null.
    clear();
    delete texts;
}

// Read access that does not allocate. An object without a block gets one shared default block, so
// the writers can name its members without a null check. Use editTypeTexts for storing.
const CConvertSDE::TypeTexts &CConvertSDE::typeTexts() const
{
    static const TypeTexts none;
    return texts ? *texts : none;
}

// Creates the block on first use and returns the same one afterwards, so several fill methods add
// to one set of texts. The object owns it until its destructor runs.
CConvertSDE::TypeTexts &CConvertSDE::editTypeTexts()
{
    if (!texts)
        texts = new TypeTexts;
    return *texts;
}

void CConvertSDE::setTypeText(QString TypeTexts::*member, const QString &text)
{
    // An empty text does not create a block, which spares objects that have nothing to store. Once
    // a block exists the empty text is stored too, so that a second read replaces an old value:
    // "A" followed by an empty text leaves the member empty.
    if (texts || !text.isEmpty())
        editTypeTexts().*member = text;
}

// ---------------------------------------------------------------- reading

QString CConvertSDE::colour(const CXmlElement &sde, const QString &attribute) const
{
    // Needs a context with its utils set. The value goes through the shared colour conversion, so
    // it can differ from the attribute's raw text.
    return context->utils->getColorFromAttr(sde, attribute);
}

QString CConvertSDE::colourOr(
    const CXmlElement &sde, const QString &attribute, const QString &fallback) const
{
    // The fallback is used as it stands, without the conversion applied to the attribute, so a
    // caller must pass a finished colour value.
    return CConvertUtils::orDefault(colour(sde, attribute), fallback);
}

// Fills the object from its source element. The steps after fillAttributes rely on it:
// fillParamText, for one, asks typeIndex whether a default caption is needed. The helper steps
// release what an earlier read left before they create anything, so a second read does not pile up
// helpers.
void CConvertSDE::readOneSDE(const CXmlElement &sde)
{
    fillAttributes(sde);
    // A composite part reads size and position in place of the plain geometry. It has to be
    // attached before the read starts, otherwise the values go to geometry; serializeOneObject
    // makes the same choice when writing.
    if (composite)
        composite.asPart()->fillSizeCoor(sde);
    else
        geometry.fillSizeCoor_All(sde);
    fillTech(sde);
    fillLineStyle(sde);
    fillCustomValue(sde);
    fillStartLinks(sde);
    fillParamText(sde);
    fillKAStyles(sde);
}

void CConvertSDE::fillAttributes(const CXmlElement &sde)
{
    // State that a new read must not inherit is reset first. Without a type typeIndex becomes 0,
    // and the type-specific steps below are then chosen by that number.
    attachedToBus = false;
    typeIndex = type ? type->typeIndex : 0;
    const QStringView tag = sde.attributeView(QStringLiteral("sTag"));
    // With an audit the tag text comes from sharedTag, looked up by this object's audit entry;
    // without one the object makes its own copy of the view.
    id = context && context->audit ? context->audit->sharedTag(auditEntry, tag) : tag.toString();
    // -1 marks an object without a tag. The number is passed to diagnostics, for example by
    // fillNodesAttr, while id remains the text that is written out.
    tagNumber = id.isEmpty() ? -1 : CModusNumber::toInt(id);
    fillType4Attributes(sde);
    fillCommonViewAttr(sde);
    fillCommonColorAttr(sde);
    fillDeviceTypeAttr(sde);
    geometry.fillOriginPos(sde);
    geometry.fillPointsSDE(sde);
    fillNodesAttr(sde);
    fillTabloAttr(sde);
    fillType8Attributes(sde);
    // The colour rules run after fillType8Attributes because that step may replace or empty
    // bgColor: a LinkArrow without a fillColor leaves it empty here and so ends with the type's
    // bgColor.
    applyFinalColourRules();
    // This comes last on purpose. fill385Attr may leave color empty, and the colour rules above
    // would fill that gap with the type's colour if they ran afterwards.
    if (CModusTypes::hasSubscriber(typeIndex))
        fill385Attr(sde);
}

// The texts of attributeRows, and the equipment kind of a custom element.
// The rows of a type are read before its other attributes; none of those
// reads touches these members.
void CConvertSDE::fillType4Attributes(const CXmlElement &sde)
{
    // The names made once, so that each stays one string for every object.
    static const QVector<QString> names = [] {
        QVector<QString> list;
        for (const AttributeRow &row : attributeRows)
            list.append(QString::fromLatin1(row.attribute));
        return list;
    }();
    // names and attributeRows run in parallel, so index i must mean the same row in both. The
    // whole table is scanned for an object, and rows of other types are skipped by the number
    // alone.
    for (int i = 0; i < names.size(); ++i) {
        const AttributeRow &row = attributeRows[i];
        if (row.typeIndex != typeIndex)
            continue;
        const QString &name = names.at(i);
        // Three ways to read: plain text, a colour backed by the type's value, or a colour on its
        // own. The last one also serves rows with a fallback when the object has no type to take
        // it from.
        if (row.read == Read::Text)
            setTypeText(row.member, sde.attribute(name));
        else if (row.typeFallback && type)
            setTypeText(row.member, colourOr(sde, name, type->*row.typeFallback));
        else
            setTypeText(row.member, colour(sde, name));
    }
    // The switch in fillDeviceTypeAttr has no case for this type, so the value set here lasts
    // until serializeSignalView writes it as customElement.
    if (typeIndex == CModusTypes::CustomElement)
        deviceType = sde.attribute(QStringLiteral("inText"));
}

// Reads what depends on the type and may override the common colours, so it has to follow
// fillCommonColorAttr and come before applyFinalColourRules.
void CConvertSDE::fillType8Attributes(const CXmlElement &sde)
{
    if (CModusTypes::hasControlAttributes(typeIndex))
        fillControlsAttr(sde);
    if (typeIndex == CModusTypes::ArrowLine)
        setTypeText(&TypeTexts::arrowDouble, sde.attribute(QStringLiteral("fDouble")));
    if (typeIndex == CModusTypes::LinkArrow)
        fillLineArrowAttr(sde);
    if (CModusTypes::isPicture(typeIndex)) {
        const QString fileName = sde.attribute(QStringLiteral("flName"));
        setTypeText(&TypeTexts::fileName, fileName);
        // -1 stands for no picture list. serializeShapeView writes the index without a condition,
        // so a -1 reaches the output.
        pictureIndex = context->pictures ? context->pictures->getIndexFromFileName(fileName) : -1;
    }
    if (typeIndex == CModusTypes::Text) {
        TypeTexts &t = editTypeTexts();
        t.inscrMode = sde.attribute(QStringLiteral("inscrMode"));
        t.alignVert = sde.attribute(QStringLiteral("alignVert"));
        t.alignHor = sde.attribute(QStringLiteral("alignHor"));
        t.viewText = sde.attribute(QStringLiteral("inText"));
        // A Text takes its background from the color attribute, overriding what
        // fillCommonColorAttr read from bgColor. The word transparent keeps the value from being
        // empty, otherwise applyFinalColourRules would put the type's background in its place.
        bgColor = colourOr(sde, QStringLiteral("color"), QStringLiteral("transparent"));
    }
}

void CConvertSDE::fillCommonViewAttr(const CXmlElement &sde)
{
    // The view's texts take few values over all objects: they are shared.
    const auto shared = [this, &sde](const QString &name) {
        return CConvertContext::sharedAttribute(context, sde, name);
    };
    // The type's value comes as a pointer, because type may be null and a reference to its member
    // could not be formed. A null pointer stands for an empty fallback.
    const auto sharedOr = [&shared](const QString &name, const QString *typeValue) {
        return CConvertUtils::orDefault(shared(name), typeValue ? *typeValue : QString());
    };
    customView = shared(QStringLiteral("customView"));
    widthText = shared(QStringLiteral("width"));
    QStringView scaleText = sde.attributeView(QStringLiteral("scale"));
    // The view refers to the type's own string, so nothing is copied. The type's scale is used
    // when the attribute is missing and also when it is present but empty.
    if (scaleText.isEmpty() && type)
        scaleText = type->scale;
    // An empty text reads as 0, as the text "0" would.
    scale = CModusNumber::toInt(scaleText);
    const QStringView shortDraw = sde.attributeView(QStringLiteral("shortDraw"));
    // A short drawing is one scale step smaller; at the bottom of the int
    // range the step saturates like every other number read from a file.
    if (!shortDraw.isEmpty() && CModusNumber::toInt(shortDraw) != 0)
        scale = CConvertUtils::clampToInt(qint64(scale) - 1);
    detLev = sharedOr(QStringLiteral("detLev"), type ? &type->detLev : nullptr);
    layer = sharedOr(QStringLiteral("Layer"), type ? &type->layer : nullptr);
    layerBg = sharedOr(QStringLiteral("layerBg"), type ? &type->layerBg : nullptr);
    orient = sharedOr(QStringLiteral("orient"), type ? &type->orient : nullptr);
    opacity = shared(QStringLiteral("opacity"));
    // Emptied first so that an object read again without a BrushStyle does not keep the old name.
    brushStyle.clear();
    if (sde.hasAttribute(QStringLiteral("BrushStyle")))
        brushStyle = brushStyleName(sde.attributeView(QStringLiteral("BrushStyle")));
    angle = 0;
    if (sde.hasAttribute(QStringLiteral("angle")))
        angle = negatedAngle(CModusNumber::toFloat(sde.attributeView(QStringLiteral("angle"))));
    // Needs orient and angle, so it follows both. orient may come from the type, while angle is 0
    // when the object has none.
    rotation = context->utils->getRotation(orient, angle);
    // The test is for presence and not for text: an xMirror that is present but empty reads as 0
    // and hides the type's value, unlike scale, where an empty text falls back to the type.
    xMirror = sde.hasAttribute(QStringLiteral("xMirror"))
        ? CModusNumber::toInt(sde.attributeView(QStringLiteral("xMirror")))
        : (type ? type->xMirrorValue : 0);
    distance = shared(QStringLiteral("distance"));
    const int width = CModusNumber::toInt(widthText);
    // Widths outside 1 to 1000 fall back to 1 and are not limited to the nearest bound: "1500"
    // gives 1, not 1000. widthText keeps the original text, which a CustomElement writes as
    // customWidth.
    lineWidth = width >= 1 && width <= 1000 ? width : 1;
}

// First stage of the colours: the object's own values, then the type's where the object has none.
// Later steps may replace them, and applyFinalColourRules settles what is still empty or
// automatic.
void CConvertSDE::fillCommonColorAttr(const CXmlElement &sde)
{
    color = colour(sde, QStringLiteral("color"));
    if (color.isEmpty() && takesTypeColour(type))
        color = type ? type->color : QString();
    bgColor = colourOr(sde, QStringLiteral("bgColor"), type ? type->bgColor : QString());
    fontColor = colourOr(sde, QStringLiteral("fontColor"), type ? type->fontColor : QString());
    // A PowerStation takes its background from fillColor, whatever bgColor said. The translated
    // word auto is kept as text and is not sent through the colour conversion; in this spelling it
    // also passes applyFinalColourRules untouched, since that looks for "@AUTO".
    if (typeIndex == CModusTypes::PowerStation) {
        const QString fill = context->getTranslate(sde.attribute(QStringLiteral("fillColor")));
        bgColor = fill == QLatin1String("auto") ? QStringLiteral("auto")
                                                : colour(sde, QStringLiteral("fillColor"));
    }
}

// Second stage, run when the type-specific reads are done. Empty values are filled first and
// "@AUTO" is replaced afterwards. If the type's own colour is "@AUTO", the text stays as it is,
// because the replacement is made once.
void CConvertSDE::applyFinalColourRules()
{
    const QString typeColor = type ? type->color : QString();
    const QString typeBgColor = type ? type->bgColor : QString();
    if (color.isEmpty() && takesTypeColour(type))
        color = typeColor;
    if (bgColor.isEmpty())
        bgColor = typeBgColor;
    // takesTypeColour is not asked here: an object of class point with no colour stays without
    // one, but the same object with "@AUTO" does receive the type's colour.
    if (color == QLatin1String("@AUTO"))
        color = typeColor;
    if (bgColor == QLatin1String("@AUTO"))
        bgColor = typeBgColor;
}

// Finds the equipment kind, which each type keeps under an attribute of its own, on the object, on
// its Tech child or on a deeper child. Where a default is named, it stands in for an empty
// attribute. The cases that need Tech leave deviceType at its previous value when that child is
// missing.
void CConvertSDE::fillDeviceTypeAttr(const CXmlElement &sde)
{
    const CXmlElement tech = sde.firstChildElement(QStringLiteral("Tech"));
    const CXmlElement trolley = tech.firstChildElement(QStringLiteral("Trolley"));
    auto attr = [&sde](const QString &name) { return sde.attribute(name); };
    auto techAttr = [&tech](const QString &name) { return tech.attribute(name); };

    switch (typeIndex) {
    case CModusTypes::Point:
        deviceType = CConvertUtils::orDefault(
            attr(QStringLiteral("fMakeType")), QStringLiteral("connection"));
        break;
    case CModusTypes::BusFork:
        deviceType = CConvertUtils::orDefault(
            attr(QStringLiteral("fRazwilkaType")), QStringLiteral("sectional_forking"));
        break;
    case CModusTypes::CableBox:
        setTypeText(&TypeTexts::phases, attr(QStringLiteral("phases")));
        if (!tech.isNull())
            deviceType = CConvertUtils::orDefault(
                techAttr(QStringLiteral("fCableBoxType")), QStringLiteral("End"));
        break;
    case CModusTypes::Arrester:
        if (!tech.isNull())
            deviceType = CConvertUtils::orDefault(
                techAttr(QStringLiteral("fRazriadnikType")), QStringLiteral("RZR"));
        break;
    case CModusTypes::PowerStation:
        deviceType = CConvertUtils::orDefault(
            attr(QStringLiteral("nType")), QStringLiteral("DieselStation"));
        break;
    case CModusTypes::Motor:
        if (!tech.isNull())
            deviceType = techAttr(QStringLiteral("fDvigatelType"));
        break;
    case CModusTypes::ControlKeyA:
    case CModusTypes::ControlKeyB:
        deviceType = CConvertUtils::orDefault(attr(QStringLiteral("inText")), QStringLiteral("P3"));
        break;
    case CModusTypes::SchemeDevice:
        deviceType = CConvertUtils::orDefault(
            attr(QStringLiteral("fSchemeDeviceType")), QStringLiteral("Fixed"));
        break;
    case CModusTypes::Trolley:
        // The default is set first and replaced when both Tech and its Trolley child exist; an
        // empty state in Trolley leads back to "on".
        deviceType = QStringLiteral("on");
        if (!tech.isNull() && !trolley.isNull())
            deviceType = CConvertUtils::orDefault(
                trolley.attribute(QStringLiteral("fTrolleyState")), QStringLiteral("on"));
        break;
    case CModusTypes::MultiStateIndicator:
        // Three steps decide the state: the object's pState, then the type's pState, then "enter".
        // The result is therefore not empty for this type.
        deviceType
            = CConvertUtils::orDefault(CConvertUtils::orDefault(attr(QStringLiteral("pState")),
                                           type ? type->pState : QString()),
                QStringLiteral("enter"));
        break;
    case CModusTypes::Discharger:
        deviceType
            = CConvertUtils::orDefault(attr(QStringLiteral("dischTyp")), QStringLiteral("RPV"));
        break;
    case CModusTypes::Fuse:
        // "fuse" stands for a missing Tech child alone. If Tech is there but its attribute is
        // empty, the kind is empty too.
        deviceType
            = tech.isNull() ? QStringLiteral("fuse") : techAttr(QStringLiteral("fPredoxrType"));
        break;
    case CModusTypes::Supply:
        deviceType = attr(QStringLiteral("voltage"));
        break;
    case CModusTypes::LineSupport: {
        setTypeText(&TypeTexts::foots, attr(QStringLiteral("foots")));
        setTypeText(&TypeTexts::arrangement, attr(QStringLiteral("arrangement")));
        const CXmlElement foot = sde.firstChildElement(QStringLiteral("Foot"));
        deviceType = foot.isNull()
            ? QStringLiteral("ZB")
            : CConvertUtils::orDefault(
                foot.attribute(QStringLiteral("material")), QStringLiteral("ZB"));
        setTypeText(&TypeTexts::support, foot.attribute(QStringLiteral("support")));
        setTypeText(&TypeTexts::styleTow, foot.attribute(QStringLiteral("styleTow")));
        break;
    }
    case CModusTypes::ShuntReactor:
        if (!tech.isNull())
            deviceType = techAttr(QStringLiteral("fReactorShuntType"));
        break;
    default:
        break;
    }
    // Kept apart from deviceType, because a device with a trolley has a state of its own besides
    // its kind. "on" is used when the Trolley child is missing; a Trolley with an empty state
    // stores the empty text, and state2 is then not written.
    if (CModusTypes::hasTrolleyState(typeIndex))
        setTypeText(&TypeTexts::trolleyState,
            !tech.isNull() && !trolley.isNull() ? trolley.attribute(QStringLiteral("fTrolleyState"))
                                                : QStringLiteral("on"));
}

void CConvertSDE::fillNodesAttr(const CXmlElement &sde)
{
    // Only the numbers are kept: the text is read in place.
    const QStringView text = sde.attributeView(QStringLiteral("nodes"));
    // Both are reset before the early return, so an object without nodes does not keep those of an
    // earlier read.
    nodesText.clear();
    nodeCount = 0;
    if (text.isEmpty())
        return;
    // Every single blank ends a number, so two in a row hold an empty one.
    qsizetype start = 0;
    for (;;) {
        // Example: "12 7" gives end 2 and the number 12, then start 3, where no blank is left, so
        // end becomes 4 and 7 is the last number. A trailing blank counts as well: "5 " stores 5
        // and then 0.
        qsizetype end = text.indexOf(QLatin1Char(' '), start);
        if (end < 0)
            end = text.size();
        // The test comes before the store, so the array is not overrun. A list of exactly maxNodes
        // numbers leaves the loop at the end of the text and raises no error; a longer one keeps
        // its first maxNodes numbers and is reported once.
        if (nodeCount == maxNodes) {
            context->diagnostika->addError(
                QStringLiteral("Number of nodes more then CONVERTER_MAX_NODES     "), tagNumber, 1);
            break;
        }
        nodes[nodeCount] = CModusNumber::toInt(text.mid(start, end - start));
        // The context hears of each stored number, including a 0 made from an empty piece. Numbers
        // cut off by the limit are not passed on.
        context->noteNodeNumber(nodes[nodeCount]);
        ++nodeCount;
        if (end == text.size())
            break;
        start = end + 1;
    }
}

void CConvertSDE::fillTabloAttr(const CXmlElement &sde)
{
    // Past this point type is used without a check. Index 0, which fillAttributes sets when there
    // is no type, must therefore not count as an indicator panel.
    if (!CModusTypes::isIndicatorPanel(typeIndex))
        return;
    TypeTexts &t = editTypeTexts();
    t.colorOff = colourOr(sde, QStringLiteral("colorOff"), type->colorOff);
    t.colorOn = colourOr(sde, QStringLiteral("colorOn"), type->colorOn);
    const bool rgb2 = CModusTypes::readsPanelTextFromRgb2(typeIndex);
    t.colorText = colourOr(
        sde, rgb2 ? QStringLiteral("colorRGB2") : QStringLiteral("colorText"), type->colorText);
    t.colorTextOn = colourOr(sde, QStringLiteral("colorTextOn"), type->colorTextOn);
    // For this panel the more specific attributes win, and the values read above serve as their
    // fallback. The text colour is thus taken from colorText0, then from the attribute chosen
    // above, then from the type.
    if (typeIndex == CModusTypes::IndicatorPanel103) {
        t.colorText = colourOr(sde, QStringLiteral("colorText0"), t.colorText);
        t.colorTextOn = colourOr(sde, QStringLiteral("colorText1"), t.colorTextOn);
    }
    t.fontSize
        = CConvertUtils::orDefault(sde.attribute(QStringLiteral("fontSize")), type->fontSize);
    t.viewText = sde.attribute(QStringLiteral("inText"));
    t.textOff
        = sde.attribute(typeIndex == CModusTypes::IndicatorPanel103 ? QStringLiteral("text1")
                                                                    : QStringLiteral("textOff"));
}

// The object's values with the type's behind them. type must be set, which holds as long as index
// 0 is not among the types with control attributes.
void CConvertSDE::fillControlsAttr(const CXmlElement &sde)
{
    auto attr = [&sde](const QString &name, const QString &fallback) {
        return CConvertUtils::attributeOr(sde, name, fallback);
    };
    TypeTexts &t = editTypeTexts();
    t.fPosNames = attr(QStringLiteral("fPosNames"), type->fPosNames);
    t.fDrawPosNames = attr(QStringLiteral("fDrawPosNames"), type->fDrawPosNames);
    t.posFontScale = attr(QStringLiteral("posFontScale"), type->posFontScale);
    t.fSet = attr(QStringLiteral("fSet"), type->fSet);
    t.fCurrentRuchka1 = attr(QStringLiteral("fCurrentRuchka1"), type->fCurrentRuchka1);
    t.flagColor = colourOr(sde, QStringLiteral("flagColor"), type->flagColor);
    t.posColor = colourOr(sde, QStringLiteral("posColor"), type->posColor);
}

void CConvertSDE::fillLineArrowAttr(const CXmlElement &sde)
{
    const QString fill = sde.attribute(QStringLiteral("fillColor"));
    if (fill.isEmpty()) {
        // Emptied so that the bgColor read earlier does not count for a LinkArrow.
        // applyFinalColourRules then puts in the type's background.
        bgColor.clear();
        return;
    }
    const QString lineFillColor = context->getTranslate(fill);
    setTypeText(&TypeTexts::lineFillColor, lineFillColor);
    // The translated fill word is looked up as a LINK_TYPE colour. Without a colour style the
    // result is empty, which again leads to the type's background.
    bgColor = context->colorStyle
        ? context->colorStyle->getColorString(lineFillColor, QStringLiteral("LINK_TYPE"))
        : QString();
}

void CConvertSDE::fill385Attr(const CXmlElement &sde)
{
    TypeTexts &t = editTypeTexts();
    t.abonent = sde.attributeView(QStringLiteral("abonent")) == QLatin1String("1")
        ? QStringLiteral("abonent")
        : QStringLiteral("RES");
    // First candidate for the subscriber colour; a colour of the object's own, read below, takes
    // precedence over it.
    t.colorAbonent = colour(sde, QStringLiteral("colorAbonent"));
    // The object's own colour, even when empty: these types take no colour
    // from their type.
    color = sde.attribute(QStringLiteral("color"));
    // The raw text decides whether there is a colour, and the conversion follows only then. With
    // color empty and colorAbonent set, the output has colorAbonent and no general color row from
    // here; with color set, both carry the same value.
    if (!color.isEmpty()) {
        color = colour(sde, QStringLiteral("color"));
        t.colorAbonent = color;
    }
}

void CConvertSDE::fillStartLinks(const CXmlElement &sde)
{
    startLinkTarget(sde, context, &linkTarget);
}

// Works on an owner element and a target string and not on members, so it can serve owners other
// than this object. The target is left as it was when no link matches, and among several matching
// links the last one decides.
void CConvertSDE::startLinkTarget(
    const CXmlElement &owner, CConvertContext *context, QString *target)
{
    const auto translated
        = [context](const QString &word) { return CConvertContext::translate(context, word); };
    for (CXmlElement link = owner.firstChildElement(QStringLiteral("StartLinks")); !link.isNull();
         link = link.nextSiblingElement(QStringLiteral("StartLinks"))) {
        if (link.attributeView(QStringLiteral("type")) != QLatin1String("9")
            || translated(link.attribute(QStringLiteral("name"))) != QLatin1String("Link"))
            continue;
        QString data = link.attribute(QStringLiteral("data"));
        // With the opening brackets gone, the closing ones separate the parts. "Page>Main\2"
        // splits into "Page" and "Main\2"; the first marks a page link, and the second, cut at the
        // backslash, leaves "Main".
        data.remove(QLatin1Char('<'));
        const QStringList parts = data.split(QLatin1Char('>'));
        bool pointsToPage = false;
        // The last part is the target itself, so it is not tested as a keyword. Data without a
        // separator has one part and therefore never points to a page.
        for (int i = 0; i + 1 < parts.size() && !pointsToPage; ++i) {
            const QString word = translated(parts.at(i));
            pointsToPage = word == QLatin1String("Page") || word == QLatin1String("Element");
        }
        *target = pointsToPage ? parts.last() : QString();
        const int backslash = target->indexOf(QLatin1Char('\\'));
        if (backslash >= 0)
            target->truncate(backslash);
    }
}

// Rebuilds both technical blocks from the source. They are released first, since
// serializeAllProperties writes a block whenever its pointer is set and an old one must not appear
// for an object that no longer has the child.
void CConvertSDE::fillTech(const CXmlElement &sde)
{
    CConvertUtils::release(tech);
    CConvertUtils::release(tech2);
    const CXmlElement first = sde.firstChildElement(QStringLiteral("Tech"));
    if (!first.isNull()) {
        tech = new CConvertTech(context, type, this);
        tech->fill(sde, first);
    }
    const CXmlElement second = sde.firstChildElement(QStringLiteral("Tech2"));
    if (!second.isNull()) {
        tech2 = new CConvertTech(context, type, this);
        tech2->fill(sde, second);
    }
}

void CConvertSDE::fillLineStyle(const CXmlElement &sde)
{
    CConvertUtils::release(lineStyle);
    if (sde.firstChildElement(QStringLiteral("LineStyle")).isNull())
        return;
    lineStyle = new CConvertSdeLineStyle(context, type, this);
    // The helper gets the whole object element and not the LineStyle child tested above, so it
    // finds the tags it needs by itself.
    lineStyle->fill(sde);
}

void CConvertSDE::fillCustomValue(const CXmlElement &sde)
{
    CConvertUtils::release(customValue);
    if (sde.firstChildElement(QStringLiteral("customValue")).isNull())
        return;
    customValue = new CConvertSdeCustomValue(context);
    customValue->fill(sde);
}

void CConvertSDE::fillParamText(const CXmlElement &sde)
{
    CConvertUtils::release(paramText);
    const CXmlElement child = sde.firstChildElement(QStringLiteral("ParamText"));
    if (!child.isNull()) {
        paramText = new CConvertParamText(context, this);
        // Here the child element is handed over, unlike fillLineStyle and fillCustomValue, which
        // pass the object.
        paramText->fill(child);
    } else if (typeIndex == CModusTypes::Measurement) {
        paramText = new CConvertParamText(context, this);
        paramText->setDefault134();
        paramText->setFontSize(type ? type->scaleText : QString());
    }
}

void CConvertSDE::fillKAStyles(const CXmlElement &sde)
{
    CConvertUtils::release(kaStyles);
    // Several returns follow, and they leave the colour empty, which keeps colorKAStyles out of
    // the view.
    colorKAStyles.clear();
    const CXmlElement child = sde.firstChildElement(QStringLiteral("KAStyles"));
    if (child.isNull())
        return;
    kaStyles = new CConvertKAStyles(context);
    kaStyles->fill(child);
    const CXmlElement on = child.firstChildElement(QStringLiteral("On"));
    if (on.isNull())
        return;
    // colorFrame has priority, and colorCross is asked only when it is empty.
    QString frame = on.attribute(QStringLiteral("colorFrame"));
    if (frame.isEmpty())
        frame = on.attribute(QStringLiteral("colorCross"));
    if (frame.isEmpty())
        return;
    // Translation comes before the search for a dollar sign, so the test sees the translated text
    // and not the raw word.
    frame = context->getTranslate(frame);
    if (frame.contains(QLatin1Char('$')))
        frame = context->utils->convertDollarColor(frame);
    colorKAStyles = frame;
}

// ---------------------------------------------------------------- writing

QString CConvertSDE::getStringNodesFromArray() const
{
    QString text;
    const int count = std::min(nodeCount, int(maxNodes));
    // Six characters are an estimate, enough for five digits and a blank. Longer numbers are still
    // stored correctly, as the string grows when needed.
    text.reserve(count * 6);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += QLatin1Char(' ');
        // The numbers are joined with single blanks, the form fillNodesAttr reads: 12 and 7 give
        // "12 7". An empty piece in the source was stored as 0, so it appears here as "0".
        appendDecimal(text, nodes[i]);
    }
    return text;
}

// Elements are passed by value, yet the caller's element receives the attributes: a CXmlElement
// acts as a handle to its node. The other methods that write into an element depend on this as
// well.
void CConvertSDE::serializeIdentity(CXmlElement objectElement)
{
    // Every writer of an object of its own starts here.
    if (context)
        context->audit->markWritten(auditEntry, objectElement.tagName(), id);
    objectElement.setAttribute(QStringLiteral("id"), id);
    objectElement.setAttribute(QStringLiteral("lib-element"), type ? type->elementName : QString());
    objectElement.setAttribute(
        QStringLiteral("lib-item-class"), type ? type->objectClass : QString());
    if (nodeCount > 0)
        objectElement.setAttribute(QStringLiteral("nodes"), getStringNodesFromArray());
}

// Writes an ordinary object: identity, then size and position, then properties. The caller creates
// the element and places it in the document.
void CConvertSDE::serializeOneObject(CXmlDocument &doc, CXmlElement objectElement)
{
    serializeIdentity(objectElement);
    const QString objectClass = type ? type->objectClass : QString();
    if (composite) {
        composite.asPart()->serializeSizeCoor(doc, objectElement);
    } else if (objectClass != QLatin1String("object-ka") && objectClass != QLatin1String("point")
        && objectClass != QLatin1String("electric-line") && objectClass != QLatin1String("busExt")
        && objectClass != QLatin1String("object_link")
        && objectClass != QLatin1String("static-line")) {
        geometry.serializeSizeCoor(objectElement);
    }
    serializeAllProperties(doc, objectElement);
}

// Writes a line-like object. lineWidth is put out even when it is 1, whereas a Bus mentions its
// width in the view only when it differs from 1.
void CConvertSDE::serializeOneConductor(CXmlDocument &doc, CXmlElement objectElement)
{
    serializeIdentity(objectElement);
    objectElement.setAttribute(QStringLiteral("lineWidth"), CConvertUtils::decimal(lineWidth));
    if (CModusTypes::isAirOrCableLine(typeIndex))
        serializeAirCableLine(doc, objectElement);
    else if (CModusTypes::isBusLine(typeIndex))
        serializeBusLine(doc, objectElement);
    else if (CModusTypes::writesPointsAsLine(typeIndex))
        geometry.serializePointsToLine(objectElement);
    serializeAllProperties(doc, objectElement);
}

void CConvertSDE::serializeAirCableLine(CXmlDocument &doc, CXmlElement objectElement)
{
    // The terminal part adds its data before the points are written, so it sees an element that
    // does not yet hold them. serializeBusLine keeps the same order.
    if (terminal)
        terminal.asPart()->serializeAirCableLine(doc, objectElement);
    geometry.serializePointsToLine(objectElement);
}

void CConvertSDE::serializeBusLine(CXmlDocument &doc, CXmlElement objectElement)
{
    if (terminal)
        terminal.asPart()->serializeBusLine(doc, objectElement);
    geometry.serializePointsToLine(objectElement);
}

// Writes a bus and nests the objects attached to it as Object children. The bus itself is complete
// before the first return, so a missing point type, container or list costs just the nested
// elements.
void CConvertSDE::serializeOneBusObject(CXmlDocument &doc, CXmlElement objectElement)
{
    serializeIdentity(objectElement);
    serializeAllProperties(doc, objectElement);
    if (!context || context->getTypeIndex(QStringLiteral("point")) == -1 || !container)
        return;
    const QVector<CConvertSDE *> *attached = container.asPart()->attachedObjectList();
    if (!attached)
        return;
    for (CConvertSDE *point : *attached) {
        CXmlElement element = doc.createElement(QStringLiteral("Object"));
        // Each attached object goes through the full writer, so it is marked as written with its
        // own id. The later markMerged ties that entry to the id of this bus.
        point->serializeOneObject(doc, element);
        objectElement.appendChild(element);
        if (context)
            context->audit->markMerged(point->auditEntry, id);
    }
}

// Appends the property blocks in a fixed order that starts with Property_View. The helpers and
// parts decide by their existence whether a block appears; transformer and composite must in
// addition match the type.
void CConvertSDE::serializeAllProperties(CXmlDocument &doc, CXmlElement objectElement)
{
    CXmlElement view = doc.createElement(QStringLiteral("Property_View"));
    serializePropertyView(doc, view);
    // A line style contributes twice: attributes in the view here, and tags of its own further
    // down, after the blocks of the parts.
    if (lineStyle)
        lineStyle->serializePropertyView(view);
    objectElement.appendChild(view);

    auto appendBlock = [&doc, &objectElement](const QString &name, CConvertTech *block) {
        CXmlElement element = doc.createElement(name);
        block->serialize(doc, element);
        objectElement.appendChild(element);
    };
    if (tech)
        appendBlock(QStringLiteral("Property_Tech"), tech);
    if (tech2)
        appendBlock(QStringLiteral("Property_Tech2"), tech2);
    if (paramText) {
        CXmlElement podpis = doc.createElement(QStringLiteral("Property_Podpis"));
        paramText->serialize(podpis);
        objectElement.appendChild(podpis);
    }
    if (transformer && CModusTypes::isTransformer(typeIndex))
        transformer.asPart()->serializeElements(doc, objectElement);
    if (composite && CModusTypes::isComposite(typeIndex))
        composite.asPart()->serializeElements(doc, objectElement);
    if (compositeTP)
        compositeTP.asPart()->serializeElements(doc, objectElement);
    if (lineStyle)
        lineStyle->serializeLineStyleTags(doc, objectElement);
    if (customValue)
        customValue->serializeCustomValueTags(doc, objectElement);
    if (kaStyles)
        kaStyles->serialize(doc, objectElement);
}

// Collects the view attributes, leaving out empty texts and the neutral values 0 for rotation,
// page and scale. The order of the calls matters where a name is set more than once: state comes
// from customView here, from deviceType in serializeDeviceView and from text0 for a CustomElement
// in serializeSignalView.
void CConvertSDE::serializePropertyView(CXmlDocument &doc, CXmlElement view)
{
    Q_UNUSED(doc);
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("origin"), geometry.originText);
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("customView"), customView);
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("state"), customView);
    if (rotation != 0)
        view.setAttribute(QStringLiteral("rotation"), CConvertUtils::decimal(rotation));
    if (page != 0)
        view.setAttribute(QStringLiteral("page"), CConvertUtils::decimal(page));
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("linkToPage"), linkTarget);
    if (scale != 0)
        view.setAttribute(QStringLiteral("scale"), CConvertUtils::decimal(scale));
    // Compared with exactly 1: an xMirror of 2 or -1 writes no mirror attribute.
    if (xMirror == 1)
        view.setAttribute(QStringLiteral("mirror"), QStringLiteral("1"));
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("distance"), distance);
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("detail-level"), detLev);
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("Layer"), layer);
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("layerBg"), layerBg);
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorKAStyles"), colorKAStyles);
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("opacity"), opacity);
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("brushStyle"), brushStyle);
    if (composite)
        composite.asPart()->serializePropertyView(view);
    if (compositeTP)
        compositeTP.asPart()->serializePropertyView(view);
    if (typeIndex == CModusTypes::Bus) {
        // The points are set even when the text is empty, unlike most texts around them.
        view.setAttribute(QStringLiteral("points"), geometry.pointsText);
        if (lineWidth != 1)
            view.setAttribute(QStringLiteral("widthLineStyle"), CConvertUtils::decimal(lineWidth));
    }
    if (typeIndex == CModusTypes::ArrowLine)
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("arrowDouble"), typeTexts().arrowDouble);
    serializeDeviceView(view);
    if (CModusTypes::isContainer(typeIndex) && container)
        container.asPart()->serializePropertyView(view);
    serializeShapeView(view);
    CConvertUtils::setIfNotEmpty(view, QStringLiteral("color"), color);
    serializeSignalView(view);
    if (CModusTypes::isTransformer(typeIndex) && transformer)
        transformer.asPart()->serializePropertyView(view);
}

// Rows for switching states and equipment kinds.
void CConvertSDE::serializeDeviceView(CXmlElement view)
{
    const TypeTexts &t = typeTexts();
    if (CModusTypes::hasTrolleyState(typeIndex))
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("state2"), t.trolleyState);
    if (CModusTypes::writesDeviceType(typeIndex)) {
        // The kind is written under two names, and the first of them is the state already set from
        // customView.
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("state"), deviceType);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("deviceType"), deviceType);
    }
    if (typeIndex == CModusTypes::LineSupport) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("support"), t.support);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("styleTow"), t.styleTow);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("foots"), t.foots);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("arrangement"), t.arrangement);
    }
    if (typeIndex == CModusTypes::CableBox)
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("phases"), t.phases);
    if (CModusTypes::hasSubscriber(typeIndex)) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("abonent"), t.abonent);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorAbonent"), t.colorAbonent);
    }
}

// Rows for shapes, pictures and polygons; they come before the general colour.
void CConvertSDE::serializeShapeView(CXmlElement view)
{
    const TypeTexts &t = typeTexts();
    const QString &points = geometry.pointsText;
    // The chain stops at the first match, so a type that writesBorderAndFill accepts gets the
    // border and fill rows and none of the later ones. A colour written as colorBorder here is
    // written again as the general color afterwards.
    if (CModusTypes::writesBorderAndFill(typeIndex)) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorBorder"), color);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("bgColor"), bgColor);
    } else if (CModusTypes::isPicture(typeIndex)) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorBorder"), color);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("bgColor"), bgColor);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("fileName"), t.fileName);
        view.setAttribute(QStringLiteral("pictureIndex"), CConvertUtils::decimal(pictureIndex));
    } else if (typeIndex == CModusTypes::Segment) {
        view.setAttribute(QStringLiteral("points"), points);
    } else if (typeIndex == CModusTypes::SegmentB) {
        view.setAttribute(QStringLiteral("points"), points);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("bgColor"), bgColor);
    } else if (typeIndex == CModusTypes::SegmentC) {
        // This type uses the name segmentPoints for the same text that the other shapes write as
        // points.
        view.setAttribute(QStringLiteral("segmentPoints"), points);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("bgColor"), bgColor);
    } else if (CModusTypes::isPolygon(typeIndex)) {
        view.setAttribute(QStringLiteral("points"), points);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorBorder"), color);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("bgColor"), bgColor);
    } else if (typeIndex == CModusTypes::FramedSymbol) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorBorder"), color);
    } else if (typeIndex == CModusTypes::PowerStation) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("bgColor"), bgColor);
    }
}

// Rows for indicators, controls, texts and the remaining per-type values;
// they come after the general colour.
void CConvertSDE::serializeSignalView(CXmlElement view)
{
    const TypeTexts &t = typeTexts();
    // These are independent tests and not a chain, so a type can match several groups, and each
    // group adds its rows.
    if (CModusTypes::isIndicatorPanel(typeIndex)) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("bgColor"), bgColor);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorOff"), t.colorOff);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorOn"), t.colorOn);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorText"), t.colorText);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorTextOn"), t.colorTextOn);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("inText"), t.viewText);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("textOff"), t.textOff);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("fontSize"), t.fontSize);
    }
    if (CModusTypes::hasControlAttributes(typeIndex)) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("fPosNames"), t.fPosNames);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("fDrawPosNames"), t.fDrawPosNames);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("posFontScale"), t.posFontScale);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("fSet"), t.fSet);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("flagColor"), t.flagColor);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("posColor"), t.posColor);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("fCurrentRuchka1"), t.fCurrentRuchka1);
    }
    if (typeIndex == CModusTypes::MeasurementBar)
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("orientationBar"), t.orientationBar);
    if (typeIndex == CModusTypes::MultiStateIndicator) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("bgColor"), bgColor);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("color0"), t.color0);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("color1"), t.color1);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("color2"), t.color2);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorText0"), t.colorText0);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorText1"), t.colorText1);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("colorText2"), t.colorText2);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("text0"), t.text0);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("text1"), t.text1);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("text2"), t.text2);
    }
    // The members are shared with MultiStateIndicator, but the names differ: text0 is the state
    // here and was read from fState, while the indicator writes text0 under its own name.
    if (typeIndex == CModusTypes::CustomElement) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("color1"), t.color1);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("color2"), t.color2);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("color3"), t.color3);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("color4"), t.color4);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("state"), t.text0);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("customElement"), deviceType);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("customWidth"), widthText);
    }
    if (typeIndex == CModusTypes::Text) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("inText"), t.viewText);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("fontColor"), fontColor);
        // The background found in fillType8Attributes, from the color attribute or transparent. A
        // Text with a colour therefore shows it both here and in the general color row.
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("bgColor"), bgColor);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("fNoDelimiter"), t.fNoDelimiter);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("inscrMode"), t.inscrMode);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("alignVert"), t.alignVert);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("alignHor"), t.alignHor);
    }
    if (typeIndex == CModusTypes::CableLine)
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("cableMufta"), t.cableMufta);
    if (typeIndex == CModusTypes::Reactor || typeIndex == CModusTypes::ShuntReactor) {
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("fDoubleLine"), t.fDoubleLine);
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("fArrowType"), t.fArrowType);
    }
    if (typeIndex == CModusTypes::DoubleDevice)
        CConvertUtils::setIfNotEmpty(view, QStringLiteral("double"), t.doubleValue);
}

// Releases the parts, the helpers and the geometry's data. Plain values such as id and the colours
// stay, as does the TypeTexts block. The destructor calls it, so whatever is added as an owned
// helper must be released here too.
void CConvertSDE::clear()
{
    geometry.clear();
    transformer.release();
    CConvertUtils::release(objectLink);
    composite.release();
    compositeTP.release();
    CConvertUtils::release(tech);
    CConvertUtils::release(tech2);
    CConvertUtils::release(paramText);
    CConvertUtils::release(lineStyle);
    CConvertUtils::release(customValue);
    container.release();
    CConvertUtils::release(kaStyles);
    terminal.release();
}
