#ifndef CCONVERTTERMINAL_H
#define CCONVERTTERMINAL_H

#include <QPointF>
#include <QSize>
#include <QString>
#include <QVector>

#include "CConvertSdePart.h"
#include "CXmlDocument.h"

class CConvertSDE;
class CConvertType;
class CSchLibraryElement;
class CConvertContext;

// One terminal of an object: a search result or one of the object's library
// terminals.
struct Modus_Terminal_struct
{
    int index = -1; // 1-based position in the library element's terminal list; -1 when none
    QString objectId; // id of the object that owns the terminal
    float x = 0; // position in scheme units
    float y = 0;
    QString name; // the library terminal's name
    int lineEnd = 0; // end of the line served: 1 start, 2 end; 0 when not set
    bool connected = false; // search result: found; object's list: connected
};

// A box for matching points to an object, half-open on the right and bottom:
// left <= x < right, top <= y < bottom.
struct Modus_SearchBox_struct
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    bool contains(double px, double py) const
    {
        return left <= px && px < right && top <= py && py < bottom;
    }
};

// The terminal block of one object: which of its library terminals lies at a
// point, the terminals found connected, the terminal children of lines and the
// hidden conductors between terminals that touch without a line between them.
//
// Only hosts that bind the topology create terminal blocks; the searches over
// the whole scheme are CConvertTopology's.
class CConvertTerminal : public CConvertSdePart
{
public:
    CConvertTerminal(CConvertContext *context, CConvertType *type, CConvertSDE *sde);
    ~CConvertTerminal() override;

    // Searches on this object.
    Modus_Terminal_struct getTerminalOneSDE(
        int node, float x, float y, CSchLibraryElement *element);
    Modus_Terminal_struct getTerminalOneSDE_Fun(
        int node, float x, float y, CSchLibraryElement *element);

    // Geometry shared with the scheme-wide searches.
    static bool objectCarriesNode(const CConvertSDE *sde, int node);
    static QPointF boxCentre(const CConvertSDE *sde);
    static Modus_SearchBox_struct terminalSearchBox(const CConvertSDE *sde, double tolerance);

    // Positions.
    static QPointF terminalPosAfterRotate(QPointF point, QSize size, int angle);
    QPointF getTerminalPos(CSchLibraryElement *element, CConvertSDE *sde, int i);

    // Records.
    void addTerminalToObject(Modus_Terminal_struct terminal);
    void addLibraryTerminalsToObject(CConvertType *type);

    // Writing.
    void serializeAirCableLine(CXmlDocument &doc, CXmlElement lineElement) override;
    void serializeBusLine(CXmlDocument &doc, CXmlElement lineElement) override;
    void serializeTerminalToLine(
        CXmlDocument &doc, CXmlElement lineElement, Modus_Terminal_struct *terminal, QString tag);
    void addConductorsForUnconnectedTerminals(
        CXmlDocument &doc, CXmlElement parent, CSchLibraryElement *element);
    void serializeHiddenConductor(CXmlDocument &doc, CXmlElement parent, Modus_Terminal_struct from,
        Modus_Terminal_struct to);

    void clear() override;

    QVector<Modus_Terminal_struct *> connectedTerminals; // owned; found by searches
    QVector<Modus_Terminal_struct *> libraryTerminals; // owned; one per library terminal
    bool hasUnconnected = false;
    int libraryTerminalCount = 0;
    CConvertType *type = nullptr; // not owned
    CConvertSDE *sde = nullptr; // not owned
    CConvertContext *context = nullptr; // not owned

    CConvertTerminal(const CConvertTerminal &) = delete;
    CConvertTerminal &operator=(const CConvertTerminal &) = delete;

private:
    Modus_Terminal_struct findLineEnd(int node, const QPointF &point);
    void serializeLineEnd(
        CXmlDocument &doc, CXmlElement lineElement, int node, const QPointF &point, int end);
    bool isConnectedAt(int position) const;
    void deleteLibraryTerminals();
};

#endif // CCONVERTTERMINAL_H
