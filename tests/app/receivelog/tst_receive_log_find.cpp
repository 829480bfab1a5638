/*
 * Tests the search of the receive log at two levels. ReceiveLogSearch is run directly on a store,
 * with ranges chosen so that matches straddle chunks, line ends and slices. The ReceiveLog widget
 * is then driven by key presses and by Find, which may finish later and report through FindDone,
 * so a spy is set up before each search and waited on after it. Successive finds build on each
 * other: each goes on from the match selected by the one before and wraps round at the ends of the
 * log.
 */
#include "app/receivelog/ReceiveLog.h"
#include "app/receivelog/ReceiveLogSearch.h"
#include "tests/app/receivelog/LogBytes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr qint64 Chunk = qint64(1) << 20;  // the store's chunk size

// Filler of the given length without any letter of the needles used here.
QByteArray filler(qint64 length)
{
    QByteArray bytes(length, '.');
    // Lines of 61 dots and a line feed: the feeds stand at 61, 123, 185 and so on, and a filler
    // shorter than 62 bytes has none.
    for (qint64 i = 61; i < length; i += 62)
        bytes[i] = '\n';
    return bytes;
}

struct ShownLog {
    ReceiveLog log;
    ShownLog()
    {
        log.resize(LogSize);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        log.setFocus();
    }
    QLineEdit *FindEdit() { return log.findChild<QLineEdit *>(); }
    bool FindAndWait(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QSignalSpy done(&log, &ReceiveLog::FindDone);
        QTest::keyClick(FindEdit(), key, modifiers);
        // The search may already have finished inside keyClick; waiting then would be for a second
        // signal that doesn't come, so the spy's count is looked at first. The result is false
        // both when nothing was found and when no answer came within five seconds.
        return (done.size() > 0 || done.wait(5000)) && done.takeFirst().at(0).toBool();
    }
    // The match is selected and lies between the view's first and last byte.
    bool MatchShown(qint64 at)
    {
        // The pixel at the bottom right stands for the last byte in view, so a match that was
        // selected but not scrolled to fails here.
        return log.SelectionStart() == at && log.TopOffset() <= at
               && log.OffsetAt(QPointF(log.viewport()->width() - 1, log.viewport()->height() - 1)) > at;
    }
};

}  // namespace

class TestReceiveLogFind : public QObject {
    Q_OBJECT
private slots:
    void FindsInTheStore_data();
    void FindsInTheStore();
    void CountsMatchesSliceBySlice();
    void FindBarWalksThroughMatches();
    void FindsAcrossSlicesOfALongLog();
    void CtrlFOpensTheBarFromElsewhereInTheWindow();
};

void TestReceiveLogFind::FindsInTheStore_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<qint64>("firstAt");
    QTest::addColumn<qint64>("lastAt");

    // "NEE" ends the first chunk and "DLE" begins the second, so neither chunk holds the whole
    // needle.
    const QByteArray edge = filler(Chunk - 3) + "NEEDLE" + filler(100);
    QTest::newRow("across a chunk boundary")
        << edge << QByteArray("NEEDLE") << true << Chunk - 3 << Chunk - 3;
    // The needle itself holds a CR LF. The first "OK" follows the four bytes of "say ", the second
    // starts at 16.
    QTest::newRow("across a line end") << QByteArray("say OK\r\nGO now, OK\r\nGO") << QByteArray("OK\r\nGO")
                                       << true << qint64(4) << qint64(16);
    QTest::newRow("any case") << QByteArray("Ok ok OK") << QByteArray("oK") << false << qint64(0)
                              << qint64(6);
    QTest::newRow("matching case") << QByteArray("Ok ok OK") << QByteArray("OK") << true << qint64(6)
                                   << qint64(6);
    // 0xC0 and 0xE0 are the capital and the small a grave, so folding only A to Z would miss the
    // first match.
    QTest::newRow("Latin-1 letters in any case")
        << QByteArray("citt\xC0 CITT\xE0") << QByteArray("citt\xE0") << false << qint64(0) << qint64(6);
    QTest::newRow("not there") << QByteArray("abc") << QByteArray("abcd") << false << qint64(-1)
                               << qint64(-1);
    QTest::newRow("at the very end") << QByteArray("xxab") << QByteArray("ab") << true << qint64(2)
                                     << qint64(2);
}

void TestReceiveLogFind::FindsInTheStore()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, needle);
    QFETCH(bool, matchCase);
    QFETCH(qint64, firstAt);
    QFETCH(qint64, lastAt);
    ReceiveLogStore store;
    store.Append(text);
    const ReceiveLogSearch search{needle, matchCase};
    QCOMPARE(search.FindForward(store, 0, store.Size()), firstAt);
    QCOMPARE(search.FindBackward(store, 0, store.Size()), lastAt);
    if (firstAt >= 0) {
        // A slice that ends just after the match's start still finds it whole.
        QCOMPARE(search.FindForward(store, firstAt, firstAt + 1), firstAt);
        // Starting one byte on must leave the first match behind: the result is -1 if it was the
        // only one, otherwise a later one, at most the last.
        const qint64 next = search.FindForward(store, firstAt + 1, store.Size());
        QVERIFY(firstAt == lastAt ? next == -1 : next > firstAt && next <= lastAt);
    }
}

void TestReceiveLogFind::CountsMatchesSliceBySlice()
{
    ReceiveLogStore store;
    const QByteArray text = QByteArray("aaa.ab.").repeated(1000);  // "aa" twice in each, not overlapping
    store.Append(text);
    const ReceiveLogSearch search{"aa", true};
    qint64 resume = 0;
    QCOMPARE(search.Count(store, 0, store.Size(), &resume), 1000);
    for (qint64 slice : {1, 2, 7, 333}) {
        qint64 total = 0;
        // Count moves the position itself, and may put it beyond the slice's end. With slices of
        // 1, the match at 0 in "aaa.ab." takes bytes 0 and 1, so the next slice must start at 2;
        // starting at 1 would count the overlapping "aa" there and give 2000 in all.
        for (qint64 at = 0; at < store.Size();)
            total += search.Count(store, at, std::min(store.Size(), at + slice), &at);
        QCOMPARE(total, 1000);
    }
}

void TestReceiveLogFind::FindBarWalksThroughMatches()
{
    ShownLog shown;
    QByteArray text;
    QList<qint64> matches;
    for (int i = 0; i < 5; ++i) {
        text += filler(3000);
        // Noted before the needle is added, so it is the match's first byte: 3000, 6006, 9012,
        // 12018 and 15024.
        matches << text.size();
        text += "Target";
    }
    text += filler(3000);
    shown.log.Append(text);

    QTest::keyClick(&shown.log, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(shown.log.FindBarShown());
    QVERIFY(shown.FindEdit()->hasFocus());
    QTest::keyClicks(shown.FindEdit(), "target");
    QTRY_COMPARE(shown.log.MatchCount(), 5);

    // The view was at the end: the first match on is found after wrapping round.
    QVERIFY(shown.FindAndWait(Qt::Key_Return));
    QVERIFY(shown.MatchShown(matches[0]));
    QCOMPARE(shown.log.SelectedText(), QByteArray("Target"));
    QVERIFY(shown.FindAndWait(Qt::Key_Return));
    QVERIFY(shown.MatchShown(matches[1]));
    QVERIFY(shown.FindAndWait(Qt::Key_F3));
    QVERIFY(shown.MatchShown(matches[2]));
    QVERIFY(shown.FindAndWait(Qt::Key_Return, Qt::ShiftModifier));
    QVERIFY(shown.MatchShown(matches[1]));
    // From the second match the first of these goes back to match 0, and the next passes the start
    // of the log and lands on match 4.
    QVERIFY(shown.FindAndWait(Qt::Key_F3, Qt::ShiftModifier));
    QVERIFY(shown.FindAndWait(Qt::Key_F3, Qt::ShiftModifier));
    QVERIFY(shown.MatchShown(matches[4]));  // round the start, back to the last one

    // Match case: no "target" in lower case.
    shown.log.findChild<QCheckBox *>()->setChecked(true);
    // Ticking the box is enough to count again; no key is pressed in between.
    QTRY_COMPARE(shown.log.MatchCount(), 0);
    QVERIFY(!shown.FindAndWait(Qt::Key_Return));

    QTest::keyClick(shown.FindEdit(), Qt::Key_Escape);
    QVERIFY(!shown.log.FindBarShown());
}

void TestReceiveLogFind::FindsAcrossSlicesOfALongLog()
{
    ShownLog shown;
    ReceiveLog &log = shown.log;
    // Two matches 40 MB apart, over several slices of the search, and the view at the end.
    log.Append("one needle here\r\n");
    log.Append(filler(40 * Chunk));
    log.Append("two needle\r\n");
    log.Append(filler(Chunk));

    QSignalSpy done(&log, &ReceiveLog::FindDone);
    log.Find("needle", true, false);
    QVERIFY(done.size() == 1 || done.wait(10000));
    QVERIFY(done.takeFirst().at(0).toBool());
    // The view starts behind both matches, so the search wraps round to the one after "one ".
    QCOMPARE(log.SelectionStart(), 4);
    log.Find("needle", true, false);
    QVERIFY(done.size() == 1 || done.wait(10000));
    QVERIFY(done.takeFirst().at(0).toBool());
    // The first line is 17 bytes with its CR LF, then come 40 chunks of filler and the 4 bytes of
    // "two ".
    QVERIFY(shown.MatchShown(17 + 40 * Chunk + 4));
    log.Find("absent", true, true);
    QVERIFY(done.size() == 1 || done.wait(10000));
    // A needle that isn't there must still end the search, with false, instead of going round the
    // log for ever.
    QVERIFY(!done.takeFirst().at(0).toBool());
}

void TestReceiveLogFind::CtrlFOpensTheBarFromElsewhereInTheWindow()
{
    QWidget window;
    auto *entry = new QLineEdit(&window);
    auto *log = new ReceiveLog(&window);
    log->setGeometry(0, 30, 353, 421);
    window.resize(353, 460);
    window.show();
    // Keyboard focus and shortcuts work only in an active window, so being exposed would not be
    // enough here.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    entry->setFocus();
    log->Append("abc\r\nabc");

    QTest::keyClick(entry, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(log->FindBarShown());
    QLineEdit *findEdit = log->findChild<QLineEdit *>();
    QVERIFY(findEdit->hasFocus());
    QTest::keyClicks(findEdit, "bc");
    // Moves the focus out of the find bar, so that F3 too is pressed outside the log.
    entry->setFocus();
    QSignalSpy done(log, &ReceiveLog::FindDone);
    QTest::keyClick(entry, Qt::Key_F3);
    QVERIFY(done.size() == 1 || done.wait(5000));
    QVERIFY(log->HasSelection());
    QCOMPARE(entry->text(), QString());  // the keys went to the log, not into the entry
}

QTEST_MAIN(TestReceiveLogFind)
#include "tst_receive_log_find.moc"
