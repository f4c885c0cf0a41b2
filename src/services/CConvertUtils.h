#ifndef CCONVERTUTILS_H
#define CCONVERTUTILS_H

#include <QHash>
#include <QString>
#include <QStringView>
#include <QVector>

#include "CXmlDocument.h"

#include <functional>

class CConvertContext;
class QIODevice;

// Small conversions shared by every reader and writer: Modus colours into
// the output colour notation, scale steps, text orientations, font styles.
class CConvertUtils
{
public:
    explicit CConvertUtils(CConvertContext *context);
    ~CConvertUtils();

    // The attribute's colour in the output notation; empty for an absent or
    // empty attribute. Conversions are remembered by the attribute's text
    // until clear(): a scheme repeats a few colours over all its objects.
    QString getColorFromAttr(const CXmlElement &element, const QString &attributeName);
    // The same for a colour text already at hand (not empty).
    QString colourFromText(QStringView text);
    QString convertDollarColor(const QString &text);
    float getSizeFromScale(float size, int scale);
    int getRotation(const QString &orientation, int angle);
    void setFontStyleAttributes(CXmlElement element, const QString &style);
    // Forgets the remembered colours (a run may come with other translations).
    void clear();

    // Helpers that need no converter.

    enum class SaveResult { Saved, NotOpened, NotWritten };
    // Writes `bytes` to `path` through a temporary file beside it, renamed
    // over it only when every byte reached the file system: a failed or
    // interrupted write (a full disk included) never leaves a partial file
    // or damages an earlier one. `reason` gets the system's error text.
    static SaveResult saveFileAtomically(
        const QString &path, const QByteArray &bytes, QString *reason = nullptr);
    // Writes what `write` writes to the file it is given, with the same
    // guarantees, for a text written as it is produced instead of held whole.
    // `write` returns false when a write failed, with the reason in errno.
    using FileWriter = std::function<bool(QIODevice *file)>;
    static SaveResult saveFileAtomically(
        const QString &path, const FileWriter &write, QString *reason = nullptr);
    // A writer of bytes held whole; they must outlive it.
    static FileWriter writerOf(const QByteArray &bytes);

    // The element the shared style tables hang from: a style file (mode 2)
    // keeps them directly under the document element, a scheme file under
    // "Styles".
    static CXmlElement styleRoot(const CXmlDocument &doc, int mode);
    static QString orDefault(const QString &value, const QString &fallback);
    // The attribute's text, or `fallback` when it is absent or empty.
    static QString attributeOr(
        const CXmlElement &element, const QString &attribute, const QString &fallback);
    // Most values an object could write are empty: the test stays inline.
    static void setIfNotEmpty(CXmlElement element, const QString &attribute, const QString &value)
    {
        if (!value.isEmpty())
            element.setAttribute(attribute, value);
    }
    // Appends `value` with `decimals` (0 to 3) digits after the point: the
    // text of QString::asprintf("%.Nf") for the same value (ties away from
    // zero), without building a string of its own.
    static void appendFixed(QString &text, float value, int decimals);
    static QString fixed(float value, int decimals);
    // QString::number(value): the texts of the small values every object
    // writes (widths, pages, scales, turns) are made once and shared.
    static QString decimal(int value);
    // A 64-bit result brought into the int range; beyond it, it saturates.
    static int clampToInt(qint64 value);
    static bool isQuarterTurn(int rotation);

    // Clears and deletes a part its owner holds by pointer and resets the
    // pointer, so that the owner never refers to a released part.
    template<typename Part> static void release(Part *&part)
    {
        if (!part)
            return;
        part->clear();
        delete part;
        part = nullptr;
    }

    CConvertContext *context = nullptr;

    CConvertUtils(const CConvertUtils &) = delete;
    CConvertUtils &operator=(const CConvertUtils &) = delete;

private:
    QString convertColourText(const QString &text);

    // Converted colours by their text as read. The keys view the characters
    // of colourTexts, which stay in place however the vector grows. Beyond
    // maxRememberedColours texts (a file of mostly distinct colours) new
    // ones are converted without being remembered.
    static constexpr int maxRememberedColours = 4096;
    QHash<QStringView, QString> rememberedColours;
    QVector<QString> colourTexts;
};

#endif // CCONVERTUTILS_H
