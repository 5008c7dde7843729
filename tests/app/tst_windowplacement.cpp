/*
 * Checks the placement arithmetic as plain rectangles, without opening a window, and then its
 * storage in a settings file. fit() takes a free area and an optional saved place, and each
 * expected rectangle has to lie inside that area. The storage test writes two places under
 * different screen keys into one file and reads both back.
 */
#include "windowplacement.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using Saved = std::optional<WindowPlacement::Saved>;
// Lets QTest carry the optional through addColumn() and QFETCH; an empty Saved stands for a first
// start.
Q_DECLARE_METATYPE(Saved)

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fit_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<Saved>("saved");
        QTest::addColumn<QRect>("expected");
        const QRect laptop(0, 0, 1366, 740); // 1366×768 less a 28 px panel
        const QRect small(0, 0, 1024, 700);
        const QRect wide(0, 32, 1920, 1048);
        // Centring starts from the area's own origin: x = (1920 - 1280) / 2 = 320, y = 32 + (1048
        // - 820) / 2 = 146.
        QTest::newRow("first start, wide screen: preferred size, centred")
            << wide << Saved() << QRect(320, 146, 1280, 820);
        QTest::newRow("first start, laptop: as tall as the free area")
            << laptop << Saved() << QRect(43, 0, 1280, 740);
        QTest::newRow("first start, 1024×700: the whole free area")
            << small << Saved() << QRect(0, 0, 1024, 700);
        QTest::newRow("saved place kept")
            << wide << Saved({QRect(100, 200, 900, 600), false}) << QRect(100, 200, 900, 600);
        // The size fits, so only the corner moves: x = 1024 - 900 = 124, y = 700 - 600 = 100.
        QTest::newRow("saved place off the screen comes back inside")
            << small << Saved({QRect(800, 500, 900, 600), false}) << QRect(124, 100, 900, 600);
        QTest::newRow("saved size larger than the screen shrinks")
            << small << Saved({QRect(0, 0, 1600, 1000), true}) << QRect(0, 0, 1024, 700);
        // 100×100 grows to 420×560, and the corner stays because the larger window still fits
        // there.
        QTest::newRow("never below the minimum where there is room")
            << wide << Saved({QRect(10, 40, 100, 100), false}) << QRect(10, 40, 420, 560);
    }

    void fit()
    {
        QFETCH(QRect, available);
        QFETCH(Saved, saved);
        QFETCH(QRect, expected);
        const QRect placed
            = WindowPlacement::fit(available, QSize(1280, 820), QSize(420, 560), saved);
        QCOMPARE(placed, expected);
        QVERIFY(available.contains(placed));
    }

    // Each set of screens keeps its own place.
    void keptPerScreenConfiguration()
    {
        QTemporaryDir dir;
        // The directory is declared first, so it outlives the settings that write into it.
        QSettings settings(dir.filePath(QStringLiteral("placement.conf")), QSettings::IniFormat);
        const QString docked = QStringLiteral("1920x1080+0+0_2560x1440+1920+0");
        const QString laptop = QStringLiteral("1366x768+0+0");
        WindowPlacement::write(settings, docked, {QRect(2000, 100, 1400, 900), true});
        // Read while only the docked place exists: an unknown set of screens gives nothing, not
        // another set's place.
        QCOMPARE(WindowPlacement::read(settings, laptop), std::nullopt);
        WindowPlacement::write(settings, laptop, {QRect(10, 20, 1000, 700), false});
        const Saved atDesk = WindowPlacement::read(settings, docked);
        QVERIFY(atDesk);
        QCOMPARE(atDesk->geometry, QRect(2000, 100, 1400, 900));
        QVERIFY(atDesk->maximized);
        const Saved onTheRoad = WindowPlacement::read(settings, laptop);
        QVERIFY(onTheRoad);
        QCOMPARE(onTheRoad->geometry, QRect(10, 20, 1000, 700));
        QVERIFY(!onTheRoad->maximized);
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
