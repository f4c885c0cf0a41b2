#ifndef CCONVERTSDEPART_H
#define CCONVERTSDEPART_H

#include <QVector>

#include <cstddef>

#include "CXmlDocument.h"

class CConvertSDE;

// A part an object owns beside its blocks: a composite, a substation
// composite, a transformer, a container or a terminal block. The object reads
// and writes through these hooks without knowing the part's class; a hook a
// part does not need does nothing.
class CConvertSdePart
{
public:
    CConvertSdePart() = default;
    virtual ~CConvertSdePart();

    // Releases what the part owns; may be called more than once.
    virtual void clear() = 0;

    // Reading and writing the object's frame in place of its own geometry
    // (composites only).
    virtual void fillSizeCoor(const CXmlElement &sde);
    virtual void serializeSizeCoor(CXmlDocument &doc, CXmlElement objectElement);

    // The terminal children of a line object.
    virtual void serializeAirCableLine(CXmlDocument &doc, CXmlElement lineElement);
    virtual void serializeBusLine(CXmlDocument &doc, CXmlElement lineElement);

    // The part's attributes of the object's "Property_View".
    virtual void serializePropertyView(CXmlElement propertyView);
    // The elements the part adds to the object's element after its
    // technological data and caption.
    virtual void serializeElements(CXmlDocument &doc, CXmlElement objectElement);

    // The objects attached to this one (the points on a bus); null when the
    // part keeps no such list.
    virtual const QVector<CConvertSDE *> *attachedObjectList() const;

    CConvertSdePart(const CConvertSdePart &) = delete;
    CConvertSdePart &operator=(const CConvertSdePart &) = delete;
};

// The owning pointer of an object to one part of class `Part`. It reads like
// a `Part *` where `Part` is defined, and gives the part as a
// CConvertSdePart, so that the object calls the part's hooks and releases it
// where `Part` is only declared. One pointer: every part derives from
// CConvertSdePart alone, so the two are the same address. Assigning takes
// ownership; release() clears and deletes.
template<typename Part> class CConvertSdePartPointer
{
public:
    CConvertSdePartPointer() = default;
    ~CConvertSdePartPointer() = default;

    CConvertSdePartPointer &operator=(Part *owned)
    {
        part = owned;
        return *this;
    }
    CConvertSdePartPointer &operator=(std::nullptr_t)
    {
        part = nullptr;
        return *this;
    }

    explicit operator bool() const { return part != nullptr; }
    operator Part *() const { return static_cast<Part *>(part); }
    Part *operator->() const { return static_cast<Part *>(part); }
    CConvertSdePart *asPart() const { return part; }

    void release()
    {
        if (part) {
            part->clear();
            delete part;
        }
        part = nullptr;
    }

    CConvertSdePartPointer(const CConvertSdePartPointer &) = delete;
    CConvertSdePartPointer &operator=(const CConvertSdePartPointer &) = delete;

private:
    CConvertSdePart *part = nullptr;
};

#endif // CCONVERTSDEPART_H
