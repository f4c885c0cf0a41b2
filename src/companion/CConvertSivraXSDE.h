#ifndef CCONVERTSIVRAXSDE_H
#define CCONVERTSIVRAXSDE_H

class CSchModusConverter;

// Index of an existing Sivra XSDE file, loaded before a conversion.
class CConvertSivraXSDE
{
public:
    explicit CConvertSivraXSDE(CSchModusConverter *converter);
    ~CConvertSivraXSDE();

    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertSivraXSDE(const CConvertSivraXSDE &) = delete;
    CConvertSivraXSDE &operator=(const CConvertSivraXSDE &) = delete;
};

#endif // CCONVERTSIVRAXSDE_H
