/*
 * Collects the pages of a scheme as heap-allocated records and writes them, in the order they were
 * added, as Page elements under a parent the caller supplies. The list owns the records until
 * clear() or the destructor frees them.
 */
#include "CConvertPages.h"

CConvertPages::CConvertPages() = default;

CConvertPages::~CConvertPages()
{
    clear();
}

void CConvertPages::addPage(const QString &title, int index, int width, int height,
    const QString &colorBkg, const QString &keyLink, const QString &ownerLink)
{
    auto *page = new Modus_Page_struct;
    page->title = title;
    page->index = index;
    page->width = width;
    page->height = height;
    page->colorBkg = colorBkg;
    page->keyLink = keyLink;
    page->ownerLink = ownerLink;
    pageList.append(page);
    pageCount = pageList.size();
}

void CConvertPages::serialize(CXmlDocument &document, CXmlElement pagesElement)
{
    for (const Modus_Page_struct *page : qAsConst(pageList)) {
        // keyLink and ownerLink stay in the record and get no attribute here.
        CXmlElement element = document.createElement(QStringLiteral("Page"));
        element.setAttribute(QStringLiteral("name"), page->title);
        element.setAttribute(QStringLiteral("index"), QString::number(page->index));
        element.setAttribute(QStringLiteral("width"), QString::number(page->width));
        element.setAttribute(QStringLiteral("height"), QString::number(page->height));
        element.setAttribute(QStringLiteral("colorBkg"), page->colorBkg);
        pagesElement.appendChild(element);
    }
}

void CConvertPages::clear()
{
    // qDeleteAll() frees the records but leaves their pointers in the list, so the list has to be
    // emptied as well.
    qDeleteAll(pageList);
    pageList.clear();
    pageCount = 0;
}
