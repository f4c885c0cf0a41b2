/*
 * Answers translation and colour requests through the catalogue and the utilities, and gives back
 * the input text when the service pointer is null. The static forms add the same fallback for a
 * null context and otherwise forward to the member. Repeated texts go through one hash, which
 * fills during a run until forgetSharedTexts() empties it.
 */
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

QString CConvertContext::sharedText(QStringView text)
{
    const auto found = sharedTexts.constFind(text);
    if (found != sharedTexts.constEnd())
        return found.value();
    QString shared = text.toString();
    // The key views the characters of the stored string: QString copies share one buffer, so the
    // entry itself keeps its key valid. Once the hash is full, texts already in it are still found
    // and shared.
    if (text.size() <= maxSharedLength && sharedTexts.size() < maxSharedTexts)
        sharedTexts.insert(QStringView(shared), shared);
    return shared;
}

QString CConvertContext::sharedAttribute(const CXmlElement &element, const QString &attribute)
{
    const QStringView text = element.attributeView(attribute);
    // An empty text as the attribute gives it (null when absent).
    return text.isEmpty() ? text.toString() : sharedText(text);
}

QString CConvertContext::sharedAttribute(
    CConvertContext *context, const CXmlElement &element, const QString &attribute)
{
    return context ? context->sharedAttribute(element, attribute) : element.attribute(attribute);
}

void CConvertContext::forgetSharedTexts()
{
    // Strings already handed out stay valid, as each holds its own reference to the characters.
    sharedTexts.clear();
}
