#include "CConvertContext.h"

#include "CConvertUtils.h"
#include "CSchLibrary.h"

QString CConvertContext::getTranslate(const QString &word) const
{
    return library ? library->getTranslate(word) : word;
}

QString CConvertContext::colourOf(const CXmlElement &element, const QString &attribute) const
{
    return utils ? utils->getColorFromAttr(element, attribute) : element.attribute(attribute);
}

QString CConvertContext::translate(const CConvertContext *context, const QString &word)
{
    return context ? context->getTranslate(word) : word;
}

QString CConvertContext::translateText(const CConvertContext *context, const QString &text)
{
    return text.isEmpty() ? text : translate(context, text);
}

QString CConvertContext::colourOf(
    const CConvertContext *context, const CXmlElement &element, const QString &attribute)
{
    return context ? context->colourOf(element, attribute) : element.attribute(attribute);
}
