// How often a progress bar is redrawn and the time left it shows, on a fake
// clock: the times are given, nothing waits.
#include "../../tools/CProgressPace.h"

#include <QtTest>

// Qt Test runs each slot with a matching `_data` slot once per row of that table. Times are plain
// millisecond numbers passed in, so results don't depend on the machine's speed.
class tst_progress_pace : public QObject
{
    Q_OBJECT

private slots:
    void redrawsAtMostTenTimesASecond_data();
    void redrawsAtMostTenTimesASecond();
    void updatesInASecondAreThinnedToTen();
    void remaining_data();
    void remaining();
    void etaText_data();
    void etaText();
};

void tst_progress_pace::redrawsAtMostTenTimesASecond_data()
{
    // The three vectors run in parallel: entry i holds the time of call i, whether it is forced
    // and whether it must draw. Keep their lengths equal, since the test indexes all three by the
    // size of `times`.
    QTest::addColumn<QVector<qint64>>("times");
    QTest::addColumn<QVector<bool>>("forced");
    QTest::addColumn<QVector<bool>>("drawn");

    QTest::newRow("first is drawn")
        << QVector<qint64> {5000} << QVector<bool> {false} << QVector<bool> {true};
    // The gap is measured from the last redraw, not the last call: 100 is drawn although 99 was
    // just refused, 199 is only 99 ms after that redraw, and 200 is due again.
    QTest::newRow("a tenth apart")
        << QVector<qint64> {0, 50, 99, 100, 150, 199, 200} << QVector<bool>(7, false)
        << QVector<bool> {true, false, false, true, false, false, true};
    // A forced redraw counts: the next one is due a tenth after it.
    QTest::newRow("forced") << QVector<qint64> {0, 30, 60, 129, 130}
                            << QVector<bool> {false, true, false, false, false}
                            << QVector<bool> {true, true, false, false, true};
    QTest::newRow("slow updates all drawn")
        << QVector<qint64> {0, 400, 900, 2000} << QVector<bool>(4, false) << QVector<bool>(4, true);
}

void tst_progress_pace::redrawsAtMostTenTimesASecond()
{
    QFETCH(QVector<qint64>, times);
    QFETCH(QVector<bool>, forced);
    QFETCH(QVector<bool>, drawn);

    // A new object for each row, because the answers depend on earlier calls and the first one
    // must draw.
    CProgressPace pace;
    for (int i = 0; i < times.size(); ++i)
        QVERIFY2(pace.shouldRedraw(times.at(i), forced.at(i)) == drawn.at(i),
            qPrintable(QStringLiteral("at %1 ms").arg(times.at(i))));
}

// A converter reports every percent, a batch every file: a thousand
// updates within one second give at most ten redraws.
void tst_progress_pace::updatesInASecondAreThinnedToTen()
{
    CProgressPace pace;
    int redraws = 0;
    // Redraws fall at 0, 100, ... 900, which makes ten. Including 1000 would add an eleventh.
    for (qint64 now = 0; now < 1000; ++now)
        redraws += pace.shouldRedraw(now) ? 1 : 0;
    QCOMPARE(redraws, 10);
}

void tst_progress_pace::remaining_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<qint64>("left");

    // With nothing done there is no rate to extrapolate from, so the result is -1 for unknown.
    QTest::newRow("nothing done yet") << qint64(0) << qint64(1000) << qint64(5000) << qint64(-1);
    QTest::newRow("nothing to do") << qint64(0) << qint64(0) << qint64(5000) << qint64(-1);
    // 250 units took 3000 ms, so the other 750 need 3000 * 750 / 250 = 9000 ms.
    QTest::newRow("a quarter") << qint64(250) << qint64(1000) << qint64(3000) << qint64(9000);
    QTest::newRow("half") << qint64(512) << qint64(1024) << qint64(700) << qint64(700);
    QTest::newRow("all done") << qint64(1000) << qint64(1000) << qint64(4000) << qint64(0);
    // Sizes of large archives: no overflow.
    QTest::newRow("terabytes") << qint64(1) << Q_INT64_C(4000000000000) << qint64(1000)
                               << Q_INT64_C(3999999999999000);
}

void tst_progress_pace::remaining()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(qint64, elapsed);
    QFETCH(qint64, left);

    QCOMPARE(CProgressPace::remaining(done, total, elapsed), left);
}

void tst_progress_pace::etaText_data()
{
    QTest::addColumn<qint64>("left");
    QTest::addColumn<QString>("text");

    QTest::newRow("unknown") << qint64(-1) << "ETA --:--";
    // Part seconds are dropped, not rounded: 9500 ms shows as 9 seconds.
    QTest::newRow("seconds") << qint64(9500) << "ETA 00:09";
    QTest::newRow("minutes") << qint64(754000) << "ETA 12:34";
    // 3723 s is 3600 + 2 * 60 + 3. The hours field appears without a leading zero, while minutes
    // and seconds keep two digits.
    QTest::newRow("hours") << qint64(3723000) << "ETA 1:02:03";
}

void tst_progress_pace::etaText()
{
    QFETCH(qint64, left);
    QFETCH(QString, text);

    QCOMPARE(CProgressPace::etaText(left), text);
}

QTEST_APPLESS_MAIN(tst_progress_pace)
#include "tst_progress_pace.moc"
