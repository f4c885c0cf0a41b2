#ifndef CCONVERTTRANSFORMER_H
#define CCONVERTTRANSFORMER_H

#include <QDomDocument>
#include <QDomElement>

class CConvertSDE;
class CConvertType;
class CSchModusConverter;

// Transformer with its windings.
class CConvertTransformer
{
public:
    CConvertTransformer(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde);
    ~CConvertTransformer();

    void fillAllAttributes(QDomElement sde);
    void clear();

    CSchModusConverter *converter = nullptr;
    CConvertType *type = nullptr;
    CConvertSDE *sde = nullptr;

    CConvertTransformer(const CConvertTransformer &) = delete;
    CConvertTransformer &operator=(const CConvertTransformer &) = delete;
};

#endif // CCONVERTTRANSFORMER_H
