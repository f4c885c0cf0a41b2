// Numbers of a Modus file: the same values and the same verdicts as Qt's
// conversions, whichever way a text is read.
#include "CModusNumber.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cstring>

namespace {

quint32 bitsOf(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A plain decimal of up to 17 digits: some with a point, some negative.
QString randomDecimal(QRandomGenerator &random)
{
    QString text;
    if (random.bounded(4) == 0)
        text += QLatin1Char('-');
    const int integerDigits = 1 + random.bounded(9);
    text += QString::number(1 + random.bounded(9));
    for (int i = 1; i < integerDigits; ++i)
        text += QString::number(random.bounded(10));
    const int fractionDigits = random.bounded(9);
    if (fractionDigits > 0)
        text += QLatin1Char('.');
    for (int i = 0; i < fractionDigits; ++i)
        text += QString::number(random.bounded(10));
    return text;
}

} // namespace

class tst_CModusNumber : public QObject
{
    Q_OBJECT

private slots:
    void sameAsQt_data();
    void sameAsQt();
    void plainDecimalsReadAsQtReadsThem();
};

void tst_CModusNumber::sameAsQt_data()
{
    QTest::addColumn<QString>("text");

    const char *const rows[] = {"0", "7", "-7", "42", "999999999", "-999999999", "1000000000",
        "2147483647", "-2147483648", "2147483648", "99999999999999999999", "", "-", "+5", " 5",
        "5 ", "007", "-0", "-0.0", "0.0", "0.5", "-12.75", "1.", ".5", "1e3", "1,5", "12a", "0.1",
        "0.3", "16777217", "16777219", "123456789012345", "1234567890123456", "0.000000000000001",
        "3.4028235e38", "1e39", "-1e-50", "inf", "nan", "1.0000000596046448", "0.30000001192092896",
        "2.5000001", "33554431.5", "\xd9\xa3"};
    for (const char *row : rows)
        QTest::newRow(row[0] ? row : "(empty)") << QString::fromUtf8(row);
}

// Each row, also the texts left to Qt: the value (to the bit, a sign of
// zero included) and whether it was a number.
void tst_CModusNumber::sameAsQt()
{
    QFETCH(QString, text);

    bool qtOk = false;
    bool ok = false;
    const int qtInt = text.toInt(&qtOk, 10);
    QCOMPARE(CModusNumber::toInt(text, &ok), qtInt);
    QCOMPARE(ok, qtOk);

    const float qtFloat = text.toFloat(&qtOk);
    QCOMPARE(bitsOf(CModusNumber::toFloat(text, &ok)), bitsOf(qtFloat));
    QCOMPARE(ok, qtOk);
}

// Plain decimals are the ones read without Qt; a large fixed sample of
// them, of every length around the limits of the quick reading, gives
// Qt's floats and ints to the bit.
void tst_CModusNumber::plainDecimalsReadAsQtReadsThem()
{
    QRandomGenerator random(20261225);
    for (int i = 0; i < 200000; ++i) {
        const QString text = randomDecimal(random);
        bool qtOk = false;
        bool ok = false;
        const float qtFloat = text.toFloat(&qtOk);
        const float value = CModusNumber::toFloat(text, &ok);
        if (bitsOf(value) != bitsOf(qtFloat) || ok != qtOk)
            QFAIL(qPrintable(QStringLiteral("float of ") + text));
        const int qtInt = text.toInt(&qtOk, 10);
        if (CModusNumber::toInt(text, &ok) != qtInt || ok != qtOk)
            QFAIL(qPrintable(QStringLiteral("int of ") + text));
    }
}

QTEST_APPLESS_MAIN(tst_CModusNumber)
#include "tst_CModusNumber.moc"
