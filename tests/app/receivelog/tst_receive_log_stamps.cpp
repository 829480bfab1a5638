#include "app/receivelog/ReceiveLog.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

namespace {

// One tick of the receive poll: appends and notes the clock around it.
struct Tick {
    qint64 before;
    qint64 after;
};

Tick append(ReceiveLog &log, const QByteArray &bytes)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    log.Append(bytes);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // The next tick comes later: once the clock has moved on.
    for (const QDeadlineTimer bound(1000);
         QDateTime::currentMSecsSinceEpoch() <= after && !bound.hasExpired();)
        QThread::yieldCurrentThread();
    return {before, after};
}

bool within(qint64 stamp, const Tick &tick)
{
    return stamp >= tick.before && stamp <= tick.after;
}

bool hasInk(ReceiveLog &log, const QRect &area)
{
    const QImage image = log.viewport()->grab().toImage();
    const QRgb background = log.palette().color(QPalette::Base).rgb();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

}  // namespace

class TestReceiveLogStamps : public QObject {
    Q_OBJECT
private slots:
    void StampsEachLineWhenItsFirstByteArrives();
    void StartsAfreshAfterAClear();
    void ShowsThemInAGutterOnlyWhenAsked();
};

void TestReceiveLogStamps::StampsEachLineWhenItsFirstByteArrives()
{
    ReceiveLog log;
    const Tick first = append(log, "OK\r");  // line 0; line 1 has no byte yet
    const Tick second = append(log, "\nab\rc");  // the LF ends line 0; lines 1 and 2 begin
    append(log, "d\r\n");  // line 2 goes on; line 3 is still empty
    QCOMPARE(log.LineCount(), 4);
    QVERIFY(within(log.LineTimeStamp(0), first));
    QVERIFY(within(log.LineTimeStamp(1), second));
    QVERIFY(within(log.LineTimeStamp(2), second));
    QCOMPARE(log.LineTimeStamp(3), -1);

    const Tick fourth = append(log, "e");
    QVERIFY(within(log.LineTimeStamp(3), fourth));
    QVERIFY(within(log.LineTimeStamp(2), second));  // stamps never move
}

void TestReceiveLogStamps::StartsAfreshAfterAClear()
{
    ReceiveLog log;
    append(log, "one\r\ntwo\r\n");
    log.Clear();
    QCOMPARE(log.LineTimeStamp(0), -1);
    QCOMPARE(log.LineTimeStamp(1), -1);
    const Tick after = append(log, "three\r\n");
    QVERIFY(within(log.LineTimeStamp(0), after));
    QCOMPARE(log.LineTimeStamp(1), -1);
}

void TestReceiveLogStamps::ShowsThemInAGutterOnlyWhenAsked()
{
    ReceiveLog log;
    log.resize(353, 421);
    log.show();
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    const QByteArray words = QByteArray("word ").repeated(200) + "\r\n";
    log.Append(words);
    QVERIFY(!log.TimeStampsShown());  // off by default
    const qint64 rowsWithout = log.RowCount();
    const int row = log.fontMetrics().lineSpacing();
    const QRect gutterOfRow0(0, 1, 40, row - 1);
    const QRect gutterOfRow1(0, 1 + row, 40, row - 1);
    log.SetSelection(0, 0);
    QTest::keyClick(&log, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(log.TopRow(), 0);
    QVERIFY(hasInk(log, gutterOfRow1));  // the text itself

    // Shown later, they show what arrived before, on a line's first row only; the
    // text moves right and rewraps.
    log.SetTimeStampsShown(true);
    QVERIFY(log.RowCount() > rowsWithout);
    QTest::keyClick(&log, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(hasInk(log, gutterOfRow0));
    QVERIFY(!hasInk(log, gutterOfRow1));
    QCOMPARE(log.OffsetAt(QPointF(30, 5)), 0);  // the gutter holds no text
    log.SetTimeStampsShown(false);
    QCOMPARE(log.RowCount(), rowsWithout);
}

QTEST_MAIN(TestReceiveLogStamps)
#include "tst_receive_log_stamps.moc"
