/*
 * Exercises the path that a window's rectangle and word wrap take from saved text to the screen.
 * Text is parsed into a flag and a rectangle that may be absent, the rectangle is fitted to the
 * screens, and extra room is shared out among a rectangle's edges. These steps are tested as plain
 * functions, with rows from the matching _data slot. The last two tests run the console itself,
 * where the file at WindowPlaceFilePath() links one run to the next and has to be written before a
 * launch to affect it.
 */
#include "app/Form1.h"
#include "app/WindowGrowth.h"
#include "app/WindowPlace.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/TestConsole.h"

#include <QFile>
#include <QMenuBar>
#include <QTest>

// What the window keeps between runs: the file's text, the place rule, the growth
// rule, and the console started again after a close.
class WindowPlaceTest : public QObject {
    Q_OBJECT
private slots:
    void ReadsWhatItWrites_data();
    void ReadsWhatItWrites();
    void DamagedTextGivesTheDefaults_data();
    void DamagedTextGivesTheDefaults();
    void PlacesTheWindow_data();
    void PlacesTheWindow();
    void GrowsByEdgeShares_data();
    void GrowsByEdgeShares();
    void RestartKeepsSizePlaceAndWordWrap();
    void DamagedOrAbsentFileGivesTheFirstSize_data();
    void DamagedOrAbsentFileGivesTheFirstSize();
};

namespace {

const QSize FirstClient(5640 / 15, 8910 / 15);

}  // namespace

void WindowPlaceTest::ReadsWhatItWrites_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("wordWrap");
    QTest::newRow("first place, wrapping") << QRect(335, 40, 376, 612) << true;
    // Both coordinates are negative, as on a screen to the left of the first one, so the minus
    // signs must survive the round trip.
    QTest::newRow("left of the first screen, not wrapping") << QRect(-1200, -3, 900, 700) << false;
}

void WindowPlaceTest::ReadsWhatItWrites()
{
    QFETCH(QRect, geometry);
    QFETCH(bool, wordWrap);
    const WindowPlace place{geometry, wordWrap};
    const WindowPlace read = ParseWindowPlace(WindowPlaceText(place));
    QCOMPARE(read.geometry, std::optional<QRect>(geometry));
    QCOMPARE(read.wordWrap, wordWrap);
    // A round trip alone would still pass if writer and reader changed the format together. This
    // pins the written key and the first number, for the first row "geometry=335,".
    QVERIFY(WindowPlaceText(place).contains("geometry=" + QByteArray::number(geometry.x()) + ','));
}

void WindowPlaceTest::DamagedTextGivesTheDefaults_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("hasGeometry");
    QTest::addColumn<bool>("wordWrap");
    QTest::newRow("empty") << QByteArray() << false << true;
    // The length is given because the first byte is zero: without it the text would end there and
    // the row would equal the empty one.
    QTest::newRow("binary junk") << QByteArray("\x00\xff\x13geometry\x01=", 14) << false << true;
    QTest::newRow("three numbers") << QByteArray("geometry=1,2,3\n") << false << true;
    QTest::newRow("a word for a number") << QByteArray("geometry=1,2,wide,400\n") << false << true;
    QTest::newRow("no width") << QByteArray("geometry=1,2,0,400\n") << false << true;
    QTest::newRow("beyond any screen") << QByteArray("geometry=1,2,9999999,400\n") << false << true;
    QTest::newRow("unknown word wrap kept on") << QByteArray("word-wrap=maybe\n") << false << true;
    // Spaces and the carriage return around the numbers are accepted. The cut "of" is not "off",
    // so wrapping stays on, and the good geometry line before it still counts.
    QTest::newRow("cut after the geometry")
        << QByteArray("geometry = 10, 20, 500, 700 \r\nword-wrap=of") << true << true;
    QTest::newRow("unknown lines passed over")
        << QByteArray("# note\nsize=big\nword-wrap=off\ngeometry=0,0,400,700\n") << true << false;
}

void WindowPlaceTest::DamagedTextGivesTheDefaults()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, hasGeometry);
    QFETCH(bool, wordWrap);
    const WindowPlace place = ParseWindowPlace(text);
    QCOMPARE(place.geometry.has_value(), hasGeometry);
    QCOMPARE(place.wordWrap, wordWrap);
}

void WindowPlaceTest::PlacesTheWindow_data()
{
    QTest::addColumn<std::optional<QRect>>("saved");
    QTest::addColumn<QRect>("placed");

    // Has to equal the first place that PlacesTheWindow hands to PlaceWindow.
    const QRect first(335, 40, 376, 634);
    QTest::newRow("nothing saved") << std::optional<QRect>() << first;
    QTest::newRow("larger, on the first screen")
        << std::optional<QRect>(QRect(100, 50, 800, 700)) << QRect(100, 50, 800, 700);
    QTest::newRow("on the second screen")
        << std::optional<QRect>(QRect(2100, 100, 500, 700)) << QRect(2100, 100, 500, 700);
    QTest::newRow("smaller than the first size: grown to it")
        << std::optional<QRect>(QRect(100, 50, 200, 300)) << QRect(100, 50, 376, 634);
    // The window spans x from -700 to 99, so 100 of its 800 pixels are on the first screen, which
    // is enough to keep the place.
    QTest::newRow("mostly off the left edge, its top still reachable")
        << std::optional<QRect>(QRect(-700, 10, 800, 700)) << QRect(-700, 10, 800, 700);
    QTest::newRow("off every screen: the size at the first place")
        << std::optional<QRect>(QRect(5000, 3000, 800, 700)) << QRect(335, 40, 800, 700);
    // The window reaches down to y 399 and is partly visible, yet the place is given up because
    // its top edge is off the screen. The size is kept.
    QTest::newRow("top above the screen: the first place")
        << std::optional<QRect>(QRect(100, -300, 800, 700)) << QRect(335, 40, 800, 700);
    // The second screen ends before x 3280, which leaves 30 pixels of the window on it, too few to
    // keep the place.
    QTest::newRow("only a sliver on the screen")
        << std::optional<QRect>(QRect(3250, 100, 800, 700)) << QRect(335, 40, 800, 700);
}

void WindowPlaceTest::PlacesTheWindow()
{
    QFETCH(std::optional<QRect>, saved);
    QFETCH(QRect, placed);
    // Two screens side by side with a gap between them.
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(2000, 0, 1280, 1024)};
    QCOMPARE(PlaceWindow(saved, QRect(335, 40, 376, 634), screens), placed);
}

void WindowPlaceTest::GrowsByEdgeShares_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<QSize>("extra");
    QTest::addColumn<QRect>("grown");

    const QRect first(10, 20, 100, 50);
    QTest::newRow("no extra room: as at first") << 0.5 << 1.0 << 1.0 << 1.0 << QSize(0, 0) << first;
    QTest::newRow("stays") << 0.0 << 0.0 << 0.0 << 0.0 << QSize(300, 200) << first;
    QTest::newRow("fills") << 0.0 << 1.0 << 0.0 << 1.0 << QSize(300, 200) << QRect(10, 20, 400, 250);
    QTest::newRow("moves down, keeps its height")
        << 0.0 << 0.0 << 1.0 << 1.0 << QSize(300, 200) << QRect(10, 220, 100, 50);
    // Two halves of an odd width meet: the left one ends where the right one starts.
    QTest::newRow("left half of 7") << 0.0 << 0.5 << 0.0 << 0.0 << QSize(7, 0) << QRect(10, 20, 103, 50);
    // The left edge moves by 3.5, taken as 3, to x 13, and the right edge by the full 7, so the
    // width is 104. With the 103 of the row before, the 7 pixels are given out exactly once.
    QTest::newRow("right half of 7") << 0.5 << 1.0 << 0.0 << 0.0 << QSize(7, 0) << QRect(13, 20, 104, 50);
}

void WindowPlaceTest::GrowsByEdgeShares()
{
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, top);
    QFETCH(double, bottom);
    QFETCH(QSize, extra);
    QFETCH(QRect, grown);
    QCOMPARE(GrownRect(QRect(10, 20, 100, 50), EdgeShares{left, right, top, bottom}, extra), grown);
}

void WindowPlaceTest::RestartKeepsSizePlaceAndWordWrap()
{
    TestConsole console;
    Form1 &form = console.Form();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect larger(form.x() + 20, form.y() + 10, form.width() + 250, form.height() + 120);
    form.setGeometry(larger);
    // The window system may apply a new geometry later, so the test waits for it before it goes on
    // to the restart.
    QTRY_COMPARE(form.geometry(), larger);
    form.Commands().Log()->SetWordWrap(false);

    console.Restart();
    Form1 &again = console.Form();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.geometry(), larger);
    // The central widget must have the whole 250 by 120 of growth, which makes 626 by 714.
    QCOMPARE(again.centralWidget()->size(), FirstClient + QSize(250, 120));
    QVERIFY(!again.Commands().Log()->WordWrap());
    QVERIFY(QFile::exists(WindowPlaceFilePath()));
}

void WindowPlaceTest::DamagedOrAbsentFileGivesTheFirstSize_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("absent") << QByteArray();
    QTest::newRow("damaged") << QByteArray("geometry=12,34,huge\n\x01\x02");
    QTest::newRow("a place off every screen, no size to keep") << QByteArray("geometry=90000,90000,10,10\n");
}

void WindowPlaceTest::DamagedOrAbsentFileGivesTheFirstSize()
{
    QFETCH(QByteArray, file);
    // The launch is held back so that the file is in place before the console starts.
    TestConsole console({}, TestConsole::Start::Later);
    if (!file.isEmpty()) {
        QVERIFY(QDir().mkpath(QFileInfo(WindowPlaceFilePath()).path()));
        QFile out(WindowPlaceFilePath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The text is flushed and the file closed when out leaves this block, which is before the
        // launch.
        out.write(file);
    }
    console.Launch();
    Form1 &form = console.Form();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.centralWidget()->size(), FirstClient);
    QCOMPARE(form.centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(5025 / 15, 915 / 15));
    QVERIFY(form.Commands().Log()->WordWrap());
}

QTEST_MAIN(WindowPlaceTest)
#include "tst_window_place.moc"
