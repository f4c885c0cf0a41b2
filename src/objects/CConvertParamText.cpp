/*
 * Turns a caption's XML block into stored texts and writes them back as attributes of the output
 * caption element. Values stay as text until serialize, where scale and font size become numbers.
 * A caption belongs either to a scheme object or to a composite part known only by a pointer to
 * its scale, and that choice decides the effective scale. Writing can also widen the current run's
 * page extent, so serialize needs the run alive when a caption prints the dispatch name.
 */
#include "CConvertParamText.h"
#include "CModusTypes.h"

#include "CConversionRun.h"
#include "CConvertContext.h"
#include "CConvertSDE.h"
#include "CConvertTech.h"
#include "CConvertUtils.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace {

const char dispNameKeyword[] = "%disp_name%";
const float defaultFontSize = 8.0f;

// Integer part of a size; a size beyond the int range saturates and a
// non-number gives 0, so a damaged "size" can never overflow the cast.
int integerPart(double value)
{
    if (std::isnan(value))
        return 0;
    // Both int limits are exact as doubles, so the cast below sees only values strictly between
    // them.
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

QString dispNameOf(const CConvertSDE *sde)
{
    // An object without technical data gives an empty name, which leaves the page extent
    // unchanged.
    return sde->tech ? sde->tech->dispName : QString();
}

} // namespace

CConvertParamText::CConvertParamText(CConvertContext *context, CConvertSDE *sde)
    : context(context), sde(sde)
{ }

// The scheme object stays null here, so such a caption never widens the page. The pointed-to scale
// must outlive every call to serialize.
CConvertParamText::CConvertParamText(CConvertContext *context, const int *partScale)
    : context(context), partScale(partScale)
{ }

CConvertParamText::~CConvertParamText()
{
    clear();
}

void CConvertParamText::clear() { }

void CConvertParamText::fill(CXmlElement paramText)
{
    // Captions repeat their few layouts and fonts over the objects: the
    // texts are shared.
    const auto shared = [this](const CXmlElement &element, const QString &name) {
        return CConvertContext::sharedAttribute(context, element, name);
    };
    orient = shared(paramText, QStringLiteral("orient"));
    fAlign = shared(paramText, QStringLiteral("fAlign"));
    fAlignText = shared(paramText, QStringLiteral("fAlignText"));
    fPosition = shared(paramText, QStringLiteral("fPosition"));
    referencePosition = shared(paramText, QStringLiteral("referencePosition"));
    subscriptName = shared(paramText, QStringLiteral("subscriptName"));
    // The whole text is lowered, not just the keyword: "No %DISP_NAME%" becomes "no %disp_name%".
    // The later comparison with the dispatch name keyword is case-sensitive.
    if (subscriptName.contains(QLatin1Char('%')))
        subscriptName
            = context ? context->sharedText(subscriptName.toLower()) : subscriptName.toLower();
    fontStyle = shared(paramText, QStringLiteral("fontStyle"));
    fontFace = shared(paramText, QStringLiteral("fontFace"));
    color = CConvertContext::colourOf(context, paramText, QStringLiteral("color"));
    bgColor = CConvertContext::colourOf(context, paramText, QStringLiteral("bgColor"));
    scale = shared(paramText, QStringLiteral("scale"));
    fontSize = shared(paramText.firstChildElement(QStringLiteral("Font")), QStringLiteral("size"));
}

// Leaves scale, subscriptName and fAlignText alone. On a new caption they are empty, so the
// caption adds 0 to the object's own scale.
void CConvertParamText::setDefault134()
{
    orient = QStringLiteral("NORMAL");
    fAlign = QStringLiteral("CENTER");
    fPosition = QStringLiteral("LEFT");
    fontStyle = QStringLiteral("[BOLD]");
    fontFace = QStringLiteral("Arial Unicode MS");
    fontSize = QStringLiteral("8");
    color = QStringLiteral("transparent");
    bgColor = QStringLiteral("transparent");
}

void CConvertParamText::setFontSize(QString size)
{
    fontSize = size;
}

void CConvertParamText::serialize(CXmlElement podpis)
{
    serializeLayout(podpis);
    // The translation is kept because the page extent depends on the translated keyword, not on
    // the text as read.
    const QString translation = serializeSubscript(podpis);
    extendPageForDispName(translation);
    if (context && context->utils)
        context->utils->setFontStyleAttributes(podpis, fontStyle);
    podpis.setAttribute(
        QStringLiteral("font-size"), CConvertUtils::decimal(fontSizeAtScale(effectiveScale())));
    serializeFontAndColours(podpis);
}

void CConvertParamText::serializeLayout(CXmlElement podpis)
{
    if (!orient.isEmpty())
        podpis.setAttribute(QStringLiteral("orientation"), orient);
    if (!fAlign.isEmpty())
        podpis.setAttribute(QStringLiteral("alignment"), fAlign);
    if (!fAlignText.isEmpty())
        podpis.setAttribute(QStringLiteral("fAlignText"), fAlignText);
    if (!fPosition.isEmpty())
        podpis.setAttribute(QStringLiteral("fPosition"), fPosition);
}

// Writes "subscriptName" and returns the translation of a "%" keyword, or
// the empty text when the subscript holds none.
QString CConvertParamText::serializeSubscript(CXmlElement podpis)
{
    if (subscriptName.isEmpty())
        return QString();
    QString translation;
    if (subscriptName.contains(QLatin1Char('%')))
        translation = CConvertContext::translate(context, subscriptName);
    // A keyword with no translation is written as it was read.
    podpis.setAttribute(
        QStringLiteral("subscriptName"), translation.isEmpty() ? subscriptName : translation);
    return translation;
}

// A caption printing the dispatch name to the right of the object may reach
// beyond everything else on the page.
void CConvertParamText::extendPageForDispName(const QString &translation)
{
    // The translation must equal the keyword exactly; a caption with other text around it does not
    // widen the page.
    if (translation != QLatin1String(dispNameKeyword))
        return;
    if (!sde || !context || !CModusTypes::captionExtendsPage(sde->typeIndex))
        return;
    const QString dispName = dispNameOf(sde);
    if (dispName.isEmpty())
        return;
    // Each geometry unit and each character of the name counts as 8: x 10, width 4 and a
    // 5-character name give 14 * 8 + 40 = 152.
    const double right = (double(sde->geometry.x) + double(sde->geometry.width)) * 8.0
        + 8.0 * double(dispName.length());
    // Only the right edge: the caption's bottom stays within the object's.
    context->run()->extent.raise(float(right), CPageExtent::none, CPageExtent::Guard::None);
}

int CConvertParamText::effectiveScale() const
{
    // The part's scale is read at each call, so a change made after construction counts. Caption
    // scale "2" and part scale 3 give 5; an empty or non-numeric caption scale counts as 0. The
    // 64-bit sum cannot overflow before it is clamped.
    if (partScale)
        return CConvertUtils::clampToInt(qint64(scale.toInt()) + qint64(*partScale));
    if (!sde)
        return 0;
    // For a text object the caption's own scale is ignored.
    if (sde->typeIndex == CModusTypes::Text)
        return sde->scale;
    return CConvertUtils::clampToInt(qint64(scale.toInt()) + qint64(sde->scale));
}

int CConvertParamText::fontSizeAtScale(int scaleStep) const
{
    // Only an empty size gets the default of 8; a text that is not a number becomes 0.
    const float size = fontSize.isEmpty() ? defaultFontSize : fontSize.toFloat();
    const float scaled
        = context && context->utils ? context->utils->getSizeFromScale(size, scaleStep) : size;
    // Adding 0.5 before the fraction is cut rounds a positive size to the nearest whole number:
    // 9.5 gives 10, 9.25 gives 9.
    return integerPart(double(scaled) + 0.5);
}

void CConvertParamText::serializeFontAndColours(CXmlElement podpis)
{
    // Empty values leave their attribute out instead of writing it blank.
    if (!fontFace.isEmpty())
        podpis.setAttribute(QStringLiteral("font-family"), fontFace);
    if (!color.isEmpty())
        podpis.setAttribute(QStringLiteral("color-text"), color);
    if (!bgColor.isEmpty())
        podpis.setAttribute(QStringLiteral("color-bkg"), bgColor);
}
