// CRenderScene::number reads numbers as QString::toDouble does, from UTF-16
// and from the UTF-8 of a page tree: the same value to the last bit and the
// same verdict, for the plain decimals it reads itself and for everything it
// leaves to toDouble. The scene's stores keep each object's texts and
// primitives apart, whatever order they are added in, and from page to page.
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

    void decodeIsFromUtf8_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("ASCII") << QByteArray("breaker 12");
        QTest::newRow("Cyrillic") << QByteArray("\xD0\xA2-0 110/35/10 \xD0\xBA\xD0\x92");
        QTest::newRow("three bytes") << QByteArray("\xE2\x84\x96 5 \xE2\x82\xAC");
        QTest::newRow("four bytes") << QByteArray("a\xF0\x9F\x98\x80"
                                                  "b");
        QTest::newRow("byte order mark first") << QByteArray("\xEF\xBB\xBFtext");
        QTest::newRow("a non-character") << QByteArray("x\xEF\xBF\xBEy");
        QTest::newRow("a lone continuation byte") << QByteArray("a\x80"
                                                                "b");
        QTest::newRow("cut short") << QByteArray("ab\xD0");
        QTest::newRow("cut short in three") << QByteArray("ab\xE2\x84");
        QTest::newRow("overlong") << QByteArray("\xC0\xAF");
        QTest::newRow("overlong in three") << QByteArray("\xE0\x80\xAF");
        QTest::newRow("a surrogate") << QByteArray("\xED\xA0\x80");
        QTest::newRow("empty") << QByteArray("");
    }

    // A value of a page tree is the QString fromUtf8 makes of it, for the
    // characters decoded directly and for everything left to fromUtf8.
    void decodeIsFromUtf8()
    {
        QFETCH(QByteArray, utf8);
        const QString decoded = CRenderScene::decode(CRenderUtf8(utf8.constData(), utf8.size()));
        QCOMPARE(decoded, QString::fromUtf8(utf8));
        QVERIFY(!decoded.isNull());
        QVERIFY(CRenderScene::decode(CRenderUtf8()).isNull());
    }

    void readDecimalStopsAfterTheNumber_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("length"); // -1: not a plain decimal
        QTest::addColumn<double>("value");
        QTest::newRow("before a comma") << QByteArray("12.5,3") << 4 << 12.5;
        QTest::newRow("before a blank") << QByteArray("-7 1") << 2 << -7.0;
        QTest::newRow("the whole text") << QByteArray("160.0") << 5 << 160.0;
        QTest::newRow("before an exponent") << QByteArray("1e3") << 1 << 1.0;
        QTest::newRow("negative zero") << QByteArray("-0,1") << -1 << 0.0;
        QTest::newRow("a point last") << QByteArray("1.,2") << -1 << 0.0;
        QTest::newRow("a point first") << QByteArray(".5") << -1 << 0.0;
        QTest::newRow("a leading zero") << QByteArray("007") << -1 << 0.0;
        QTest::newRow("no digits") << QByteArray(",1") << -1 << 0.0;
        QTest::newRow("sixteen digits") << QByteArray("1234567890123456") << -1 << 0.0;
    }

    // A plain decimal inside a longer text ends at the first byte that
    // cannot continue it; anything that is not one is left to number().
    void readDecimalStopsAfterTheNumber()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, length);
        QFETCH(double, value);
        double read = -99;
        const char *end = text.constData() + text.size();
        const char *after = CRenderScene::readDecimal(text.constData(), end, &read);
        if (length < 0) {
            QCOMPARE(after, static_cast<const char *>(nullptr));
            return;
        }
        QCOMPARE(int(after - text.constData()), length);
        QCOMPARE(read, value);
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

    // A primitive added to an object after others were added (a loss marked
    // later) joins that object's primitives only; the ids, types, outcomes
    // and texts of UTF-16 and UTF-8 stay each object's own.
    void objectsKeepTheirOwn()
    {
        CRenderScene scene;
        const QByteArray utf8 = QString(QStringLiteral("Ячейка №5")).toUtf8();
        Render_Object_struct *first = scene.addObject(QStringLiteral("a"), QStringLiteral("t1"));
        Render_Object_struct *second
            = scene.addObject(CRenderUtf8(utf8.constData(), utf8.size()), QStringLiteral("t2"));
        Render_Object_struct *third = scene.addObject(QStringLiteral("c"), QStringLiteral("t1"));
        scene.setOutcome(first, QStringLiteral("written"));
        scene.setOutcome(second, QStringLiteral("lost"));
        scene.setTitle(second, QStringLiteral("reason"));
        for (int i = 0; i < 3; ++i) {
            Render_Primitive_struct p;
            p.rect = QRectF(i, 0, 1, 1);
            scene.setPoints(&p, {QPointF(i, i), QPointF(i + 1, i)});
            scene.addPrimitive(i == 1 ? second : first, p);
        }
        Render_Primitive_struct caption;
        caption.kind = Render_Primitive_struct::Text;
        scene.setText(&caption, CRenderUtf8(utf8.constData(), utf8.size()));
        scene.addPagePrimitive(first, caption);

        QCOMPARE(scene.idOf(*second).toString(), QStringLiteral("Ячейка №5"));
        QCOMPARE(scene.typeOf(*first), QStringLiteral("t1"));
        QCOMPARE(scene.typeOf(*third), QStringLiteral("t1"));
        QCOMPARE(first->type, third->type);
        QCOMPARE(scene.typeOf(*second), QStringLiteral("t2"));
        QCOMPARE(scene.outcomeOf(*first), QStringLiteral("written"));
        QCOMPARE(scene.outcomeOf(*third), QString());
        QCOMPARE(scene.titleOf(*second).toString(), QStringLiteral("reason"));
        QVERIFY(scene.titleOf(*first).isEmpty());
        const Render_Span<Render_Primitive_struct> own = scene.primitivesOf(*first);
        QCOMPARE(own.size(), 2);
        QCOMPARE(own.at(0).rect.left(), 0.0);
        QCOMPARE(own.at(1).rect.left(), 2.0);
        QCOMPARE(scene.pointsOf(own.at(1)).toVector(), QVector<QPointF>({{2, 2}, {3, 2}}));
        QCOMPARE(scene.primitivesOf(*second).size(), 1);
        QCOMPARE(scene.primitivesOf(*second).at(0).rect.left(), 1.0);
        QVERIFY(scene.primitivesOf(*third).isEmpty());
        QCOMPARE(scene.textOf(scene.pagePrimitivesOf(*first).at(0)).toString(),
            QStringLiteral("Ячейка №5"));
    }

    // A cleared scene holds nothing of the page before, and its objects,
    // types and outcomes are made afresh.
    void clearForgetsThePage()
    {
        CRenderScene scene;
        for (int i = 0; i < 600; ++i) {
            Render_Object_struct *object
                = scene.addObject(QString::number(i), QStringLiteral("kind%1").arg(i % 5));
            scene.setOutcome(object, QStringLiteral("written"));
            Render_Primitive_struct p;
            scene.addPrimitive(object, p);
            object->transform.translate(i, 1);
            object->frame = QRectF(i, 0, 1, 1);
        }
        scene.clear();
        QCOMPARE(scene.objectCount(), 0);
        QCOMPARE(scene.primitiveEnd(), 0);
        QCOMPARE(scene.nameCount(), 1);
        Render_Object_struct *object
            = scene.addObject(QStringLiteral("x"), QStringLiteral("kind3"));
        QCOMPARE(scene.idOf(*object).toString(), QStringLiteral("x"));
        QCOMPARE(scene.typeOf(*object), QStringLiteral("kind3"));
        QCOMPARE(scene.outcomeOf(*object), QString());
        QVERIFY(scene.primitivesOf(*object).isEmpty());
        QVERIFY(object->transform.isIdentity());
        QVERIFY(object->frame.isNull());
    }

    // A name's number stands for the name on its page: objects given it
    // show the type and outcome the name gives objects added by their text.
    void namesByNumberAreTheNames()
    {
        CRenderScene scene;
        const QByteArray id("7");
        const int breaker = scene.nameNumber(u"breaker");
        const int written = scene.nameNumber(u"written");
        QCOMPARE(scene.nameNumber(u"breaker"), breaker);
        QVERIFY(written != breaker);
        Render_Object_struct *byNumber = scene.addObject(CRenderUtf8(id.constData(), 1), breaker);
        scene.setOutcome(byNumber, written);
        Render_Object_struct *byText
            = scene.addObject(QStringLiteral("8"), QStringLiteral("breaker"));
        QCOMPARE(byText->type, breaker);
        QCOMPARE(scene.typeOf(*byNumber), QStringLiteral("breaker"));
        QCOMPARE(scene.outcomeOf(*byNumber), QStringLiteral("written"));
        QCOMPARE(scene.idOf(*byNumber).toString(), QStringLiteral("7"));
        QCOMPARE(scene.nameCount(), 3);
        scene.clear();
        QCOMPARE(scene.nameNumber(u"fuse"), 1);
    }
};

QTEST_GUILESS_MAIN(tst_CRenderScene)
#include "tst_CRenderScene.moc"
