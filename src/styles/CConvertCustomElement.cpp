#include "CConvertCustomElement.h"

CConvertCustomElement::CConvertCustomElement(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertCustomElement::~CConvertCustomElement()
{
    clear();
}

void CConvertCustomElement::fill(QDomDocument doc)
{
    Q_UNUSED(doc);
}

void CConvertCustomElement::serialize(QDomDocument doc, QDomElement section)
{
    Q_UNUSED(doc);
    Q_UNUSED(section);
}

Custom_Element_struct *CConvertCustomElement::getElementFromName(const QString &name)
{
    for (Custom_Element_struct *element : qAsConst(elements)) {
        if (element->name == name)
            return element;
    }
    return nullptr;
}

void CConvertCustomElement::clear()
{
    for (Custom_Element_struct *element : qAsConst(elements)) {
        for (Custom_Element_State_struct *state : qAsConst(element->states)) {
            qDeleteAll(state->prims);
            delete state;
        }
        delete element;
    }
    elements.clear();
    count = 0;
}
