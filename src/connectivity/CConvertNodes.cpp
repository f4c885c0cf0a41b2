#include "CConvertNodes.h"

#include <QtGlobal>

CConvertNodes::CConvertNodes(CSchModusConverter *converter)
    : converter(converter)
{
}

CConvertNodes::~CConvertNodes() = default;

void CConvertNodes::calcMaxNode(int node)
{
    if (node > maxNode)
        maxNode = node;
}

void CConvertNodes::flatPageNodes(int page)
{
    Q_UNUSED(page);
}

void CConvertNodes::checkContainerNodes()
{
}

void CConvertNodes::flatNodes()
{
}

void CConvertNodes::clear()
{
    maxNode = -1;
}
