#ifndef CCONVERTTERMINAL_H
#define CCONVERTTERMINAL_H

#include <QDomDocument>
#include <QDomElement>

class CConvertSDE;
class CConvertType;
class CSchModusConverter;

// Terminals of one object and the hidden conductors between touching terminals.
class CConvertTerminal
{
public:
    CConvertTerminal(CSchModusConverter *converter, CConvertType *type, CConvertSDE *sde);
    ~CConvertTerminal();

    void serializeAirCableLine(QDomDocument doc, QDomElement lineElement);
    void serializeBusLine(QDomDocument doc, QDomElement lineElement);
    void clear();

    CSchModusConverter *converter = nullptr;
    CConvertType *type = nullptr;
    CConvertSDE *sde = nullptr;

    CConvertTerminal(const CConvertTerminal &) = delete;
    CConvertTerminal &operator=(const CConvertTerminal &) = delete;
};

#endif // CCONVERTTERMINAL_H
