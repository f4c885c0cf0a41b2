#ifndef CCONVERTNODES_H
#define CCONVERTNODES_H

class CSchModusConverter;

// One node numbering for the whole scheme.
class CConvertNodes
{
public:
    explicit CConvertNodes(CSchModusConverter *converter);
    ~CConvertNodes();

    void calcMaxNode(int node);
    void flatPageNodes(int page);
    void checkContainerNodes();
    void flatNodes();
    void clear();

    CSchModusConverter *converter = nullptr;
    int maxNode = -1;

    CConvertNodes(const CConvertNodes &) = delete;
    CConvertNodes &operator=(const CConvertNodes &) = delete;
};

#endif // CCONVERTNODES_H
