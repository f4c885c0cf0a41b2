// The catalogue of the pictures is read once per process and shared: the
// same files give the same library, a changed file is read again, a file
// that cannot be read is refused every time.
#include "CRenderCatalogue.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"

#include <QTemporaryDir>
#include <QtTest>

// Checks when two requests for a catalogue get the same library object and when they get different
// ones. The tests build a separate, short-lived CRenderCatalogue for each request and compare the
// raw pointers behind the results, so a match shows that the library outlives the object that
// handed it out. Files come from writeCatalogue(), which puts one named element in a catalogue;
// looking that name up tells which file a library was read from.
class tst_CRenderCatalogue : public QObject
{
    Q_OBJECT

private:
    // WriteOnly empties an existing file, so a second call replaces the catalogue. The file is
    // closed on return, before a test asks for it.
    static bool writeCatalogue(const QString &path, const QByteArray &elementName)
    {
        QFile file(path);
        const QByteArray text = "<SchemeElementLibrary><Element modusIndex=\"1\" name=\""
            + elementName
            + "\" class=\"object\" width=\"16\" height=\"16\"/></SchemeElementLibrary>";
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

private slots:
    void builtInIsSharedAndComplete()
    {
        QString error;
        const std::shared_ptr<CSchLibrary> first = CRenderCatalogue().shared(&error);
        const std::shared_ptr<CSchLibrary> second = CRenderCatalogue().shared(&error);
        QVERIFY2(first, qPrintable(error));
        // `first` is known to be non-null here, so equality covers `second` too.
        QCOMPARE(first.get(), second.get());
        // A library built apart from the shared one supplies the expected count, so no number has
        // to be kept up to date here.
        CSchLibrary fresh;
        QCOMPARE(first->elementCount(), fresh.elementCount());
    }

    void changedFileIsReadAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.xml"));
        QVERIFY(writeCatalogue(path, "first"));
        QString error;
        const std::shared_ptr<CSchLibrary> before = CRenderCatalogue(path).shared(&error);
        QVERIFY2(before, qPrintable(error));
        QCOMPARE(before.get(), CRenderCatalogue(path).shared(&error).get());
        QVERIFY(before->getElementByName(QStringLiteral("first")));

        // The longer name (11 letters against 5) changes the file's size as well, so the versions
        // differ even if both writes get the same timestamp.
        QVERIFY(writeCatalogue(path, "second-name"));
        const std::shared_ptr<CSchLibrary> after = CRenderCatalogue(path).shared(&error);
        QVERIFY2(after, qPrintable(error));
        // `before` still holds the old library, so its address cannot have been reused for the new
        // one.
        QVERIFY(after.get() != before.get());
        QVERIFY(after->getElementByName(QStringLiteral("second-name")));
        QVERIFY(!after->getElementByName(QStringLiteral("first")));
        // The library handed out before stays whole for whoever holds it.
        QVERIFY(before->getElementByName(QStringLiteral("first")));
    }

    void layerIsPartOfTheKey()
    {
        QTemporaryDir dir;
        const QString layer = dir.filePath(QStringLiteral("layer.xml"));
        QVERIFY(writeCatalogue(layer, "layered"));
        QString error;
        const std::shared_ptr<CSchLibrary> plain = CRenderCatalogue().shared(&error);
        const std::shared_ptr<CSchLibrary> layered
            = CRenderCatalogue(QString(), layer).shared(&error);
        QVERIFY2(plain && layered, qPrintable(error));
        QVERIFY(plain.get() != layered.get());
        QVERIFY(layered->getElementByName(QStringLiteral("layered")));
        // The layer's element must not leak into the library shared without it.
        QVERIFY(!plain->getElementByName(QStringLiteral("layered")));
    }

    void unreadableFileIsRefusedEachTime()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("missing.xml"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            // A new string each round: the message must come from this very call.
            QString error;
            QVERIFY(!CRenderCatalogue(path).shared(&error));
            QVERIFY(error.contains(QLatin1String("missing.xml")));
        }
        // The earlier refusals must not stick to the path once the file exists.
        QVERIFY(writeCatalogue(path, "now-there"));
        QString error;
        const std::shared_ptr<CSchLibrary> library = CRenderCatalogue(path).shared(&error);
        QVERIFY2(library, qPrintable(error));
        QVERIFY(library->getElementByName(QStringLiteral("now-there")));
    }
};

QTEST_GUILESS_MAIN(tst_CRenderCatalogue)
#include "tst_CRenderCatalogue.moc"
