#ifndef CCONVERTSIVRAADDLINKS_H
#define CCONVERTSIVRAADDLINKS_H

class CSchModusConverter;

// Equipment-link index built from many XSDE files.
class CConvertSivraAddLinks
{
public:
    explicit CConvertSivraAddLinks(CSchModusConverter *converter);
    ~CConvertSivraAddLinks();

    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertSivraAddLinks(const CConvertSivraAddLinks &) = delete;
    CConvertSivraAddLinks &operator=(const CConvertSivraAddLinks &) = delete;
};

#endif // CCONVERTSIVRAADDLINKS_H
