// CRenderScene::number reads numbers as QString::toDouble does, from UTF-16
// and from the UTF-8 of a page tree: the same value to the last bit and the
// same verdict, for the plain decimals it reads itself and for everything it
// leaves to toDouble.
#include "CRenderScene.h"

#include <QtTest>

#include <cstring>

class tst_CRenderScene : public QObject
{
    Q_OBJECT

private:
    // The bit pattern of a number: equal values with another sign of zero
    // differ, and a NaN equals itself.
    static quint64 bits(double value)
    {
        quint64 pattern = 0;
        std::memcpy(&pattern, &value, sizeof pattern);
        return pattern;
    }

    static bool sameAsToDouble(const QString &text)
    {
        bool expectedOk = false;
        const double expected = text.toDouble(&expectedOk);
        bool ok = !expectedOk;
        const double value = CRenderScene::number(QStringView(text), &ok);
        // The same text as the UTF-8 a page tree holds.
        const QByteArray utf8 = text.toUtf8();
        bool utf8Ok = !expectedOk;
        const double fromUtf8
            = CRenderScene::number(CRenderUtf8(utf8.constData(), utf8.size()), &utf8Ok);
        if (ok != expectedOk || bits(value) != bits(expected) || utf8Ok != expectedOk
            || bits(fromUtf8) != bits(expected)) {
            qWarning("\"%s\": %.17g (%d), from UTF-8 %.17g (%d), toDouble %.17g (%d)",
                qPrintable(text), value, ok, fromUtf8, utf8Ok, expected, expectedOk);
            return false;
        }
        return true;
    }

private slots:
    void numberIsToDouble_data()
    {
        QTest::addColumn<QString>("text");
        const char *const texts[] = {"0", "1", "-1", "12.5", "-12.5", "0.1", "0.3", "-0.7", "1.05",
            "123456789012345", "1234567890123456", "0.123456789012345", "99999.999999999",
            "1000000", "-0", "-0.0", "0.0", "00", "007", "0.50", ".5", "1.", "-", ".", "", " 1",
            "1 ", "1e3", "1E-3", "+1", "1.2.3", "1,5", "inf", "nan", "0x10", "3.14159265358979",
            "-98765.4321", "2.675", "1.005", "8.125"};
        for (const char *text : texts)
            QTest::newRow(*text ? text : "(empty)") << QString::fromLatin1(text);
        QTest::newRow("a digit beyond ASCII") << QString::fromUtf8("1\u0661");
        QTest::newRow("a no-break space") << QString::fromUtf8("12.5\u00A0");
    }

    void numberIsToDouble()
    {
        QFETCH(QString, text);
        QVERIFY(sameAsToDouble(text));
    }

    // Every decimal of the forms a written document holds, over a range of
    // digits and places: the quotient of the fast path is the rounded value.
    void manyDecimalsAreToDouble()
    {
        int checked = 0;
        for (quint64 digits = 1; digits < 10000000000000ull; digits = digits * 7 + 3) {
            for (int places = 0; places <= 6; ++places) {
                QString text = QString::number(digits);
                if (places > 0) {
                    text = text.rightJustified(places + 1, QLatin1Char('0'));
                    text.insert(text.size() - places, QLatin1Char('.'));
                }
                QVERIFY(sameAsToDouble(text));
                QVERIFY(sameAsToDouble(QLatin1Char('-') + text));
                ++checked;
            }
        }
        QVERIFY(checked > 100);
    }
};

QTEST_GUILESS_MAIN(tst_CRenderScene)
#include "tst_CRenderScene.moc"
