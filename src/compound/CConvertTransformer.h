#ifndef CCONVERTTRANSFORMER_H
#define CCONVERTTRANSFORMER_H

#include <QString>

#include "CConvertSdePart.h"
#include "CXmlDocument.h"

class CConvertSDE;
class CConvertType;
class CConvertContext;

// One winding of a transformer, as read from "Tech"/"TransformerWinding" and
// "StyleTrans"/"Obmotka".
struct Modus_Transformer_Winding_struct
{
    QString aliasName;
    QString className;
    QString RTID;
    QString voltage; // translated
    QString windingType; // translated
    QString colorStyle; // translated "color" of the matching "Obmotka"
};

// Transformer part of an object of Modus type index 6, 47 or 55: its
// windings, its drawing mode and its symbol frame, which follows the
// transformer's "size" and number of windings instead of the library element.
class CConvertTransformer : public CConvertSdePart
{
public:
    static constexpr int maxWindings = 5;

    CConvertTransformer(CConvertContext *context, CConvertType *type, CConvertSDE *sde);
    ~CConvertTransformer() override;

    // Reads the whole object: its attributes, the transformer data with the
    // frame, its technological data and its caption.
    void fillAllAttributes(CXmlElement sde);
    void fillTransformer(CXmlElement sde);

    // Frame computations; each sets the geometry's frame and the object box.
    void calcSizeCorr_1();
    void calcSizeCorr_2();
    void calcSizeCorr_6();
    void calcSizeCorr_55();
    void calcSizeCorr47_3_obmotki();
    void calcSizeCorr47_3_obmotki_auto();

    // Reads the "TransformerWinding" children of a "Tech" element into
    // `windings`, at most maxWindings of them, and returns how many it read.
    // A tap changer sets `tapChangerWinding` to the count read so far; it is
    // left alone when there is none.
    static int readWindings(CConvertContext *context, const CXmlElement &tech,
        Modus_Transformer_Winding_struct *windings, int *tapChangerWinding);

    void serializeWinding(CXmlDocument &doc, CXmlElement objectElement);
    // The windings.
    void serializeElements(CXmlDocument &doc, CXmlElement objectElement) override;
    void serializePropertyView(CXmlElement propertyView) override;
    void clear() override;

    QString size;
    int sizeValue = 0;
    QString windingCountText;
    int windingCount = 0;
    QString chassis;
    int chassisValue = 0;
    QString xMirror;
    int xMirrorValue = 0;
    QString mode;
    bool autoMode = false;
    QString fArrowType;
    QString curObm;
    int tapChangerWinding = -1;
    QString obmotkaColor;
    Modus_Transformer_Winding_struct windings[maxWindings];

    CConvertType *type = nullptr; // not owned
    CConvertSDE *sde = nullptr; // not owned
    CConvertContext *context = nullptr; // not owned

    CConvertTransformer(const CConvertTransformer &) = delete;
    CConvertTransformer &operator=(const CConvertTransformer &) = delete;

private:
    int typeIndex() const;
    void fillLineWidth(const CXmlElement &element);
    void fillWindings(const CXmlElement &element);
    void fillWindingColours(const CXmlElement &element);
    void fillSize(const CXmlElement &element);
    void calcFrame();

    float sizeFromScale(float size) const;
    bool isTurned() const;
    void setCentredFrame(double symbolWidth, double symbolHeight, double yShift);
    void setFrameSize(double symbolWidth, double symbolHeight);
};

#endif // CCONVERTTRANSFORMER_H
