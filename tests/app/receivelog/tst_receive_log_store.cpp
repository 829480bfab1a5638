/*
 * Tests the receive log's byte storage without a window: what goes in must come back unchanged,
 * and line ends must cut it into lines. Data functions supply rows of bytes, a test appends them
 * to a new store, and the result is compared with the source bytes, a written list of lines, or a
 * second store fed in other pieces. The two helpers turn a store into lists for these comparisons.
 * The index of line starts is also driven directly, so offsets past 4 GiB are reached without
 * holding that much data.
 */
#include "app/receivelog/ReceiveLogStore.h"
#include "tests/app/receivelog/LogBytes.h"

#include <QBuffer>
#include <QTest>

namespace {

// The lines as the store splits them, without their line ends.
QList<QByteArray> linesOf(const ReceiveLogStore &store)
{
    QList<QByteArray> lines;
    for (qint64 i = 0; i < store.LineCount(); ++i)
        lines.append(store.Bytes(store.LineStart(i), store.LineContentEnd(i)));
    return lines;
}

// Offsets at which the lines begin. Unlike the contents, they also show where the bytes of a line
// end are counted: for "ab\r\ncd" the starts are 0 and 4.
QList<qint64> startsOf(const ReceiveLogStore &store)
{
    QList<qint64> starts;
    for (qint64 i = 0; i < store.LineCount(); ++i)
        starts.append(store.LineStart(i));
    return starts;
}

}  // namespace

class TestReceiveLogStore : public QObject {
    Q_OBJECT
private slots:
    void KeepsExactlyWhatWasAppended_data();
    void KeepsExactlyWhatWasAppended();
    void SplitsLines_data();
    void SplitsLines();
    void LineEndSplitAcrossAppendsCountsOnce_data();
    void LineEndSplitAcrossAppendsCountsOnce();
    void ClearStartsAfresh();
    void FindsTheLineOfAnOffset();
    void WritesEveryByte();
    void LineStartsPastFourGigabytes();
};

void TestReceiveLogStore::KeepsExactlyWhatWasAppended_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("piece");

    QTest::newRow("nothing") << QByteArray() << 1;
    QTest::newRow("codes 0 to 255 in one append") << AllCodes() << 256;
    QTest::newRow("codes 0 to 255 one byte at a time") << AllCodes() << 1;
    QTest::newRow("CR and LF in every order") << QByteArray("a\r\nb\n\rc\r\rd\n\ne\r") << 3;
    // A letter replaces the filler every 997 bytes and moves on by 9 in the alphabet (997 % 26),
    // giving a, j, s, b and so on, so bytes read back from the wrong place show up as a
    // difference.
    QByteArray longLine(3 * 1024 * 1024 + 17, 'x');
    for (qsizetype i = 0; i < longLine.size(); i += 997)
        longLine[i] = char('a' + i % 26);
    // 3145745 bytes in pieces of 922 make 3411 full pieces and a last one of 803. As 922 has the
    // odd factor 461, the piece ends drift against any power-of-two boundary.
    QTest::newRow("3 MiB line over chunk boundaries") << longLine << 922;
    QTest::newRow("3 MiB line in one append") << longLine << int(longLine.size());
}

void TestReceiveLogStore::KeepsExactlyWhatWasAppended()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, piece);

    ReceiveLogStore store;
    // The last piece is cut to what is left: 14 bytes in threes end with a piece of 2. Without
    // bytes the loop never runs, and the untouched store must read as empty.
    for (qsizetype i = 0; i < bytes.size(); i += piece)
        store.Append(QByteArrayView(bytes).sliced(i, std::min<qsizetype>(piece, bytes.size() - i)));

    QCOMPARE(store.Size(), bytes.size());
    QCOMPARE(store.Text(), bytes);
    // A range inside the text as well: for 14 bytes it runs from 4 up to, but not including, 12.
    const qsizetype from = bytes.size() / 3;
    const qsizetype to = bytes.size() - bytes.size() / 5;
    QCOMPARE(store.Bytes(from, to), bytes.mid(from, to - from));
}

void TestReceiveLogStore::SplitsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines");

    using L = QList<QByteArray>;
    // There is one line more than there are line ends, because what follows the last line end
    // counts as a line even when it is empty.
    QTest::newRow("empty log has one empty line") << QByteArray() << L{""};
    QTest::newRow("no line end") << QByteArray("abc") << L{"abc"};
    QTest::newRow("LF") << QByteArray("ab\ncd") << L{"ab", "cd"};
    QTest::newRow("CR") << QByteArray("ab\rcd") << L{"ab", "cd"};
    QTest::newRow("CR LF is one line end") << QByteArray("ab\r\ncd") << L{"ab", "cd"};
    QTest::newRow("LF CR is two") << QByteArray("ab\n\rcd") << L{"ab", "", "cd"};
    QTest::newRow("CR CR is two") << QByteArray("ab\r\rcd") << L{"ab", "", "cd"};
    QTest::newRow("LF LF is two") << QByteArray("ab\n\ncd") << L{"ab", "", "cd"};
    QTest::newRow("CR CR LF") << QByteArray("ab\r\r\ncd") << L{"ab", "", "cd"};
    QTest::newRow("line end last opens an empty line") << QByteArray("ab\r\n") << L{"ab", ""};
    QTest::newRow("only line ends") << QByteArray("\r\n\r\n") << L{"", "", ""};
    // The lengths are given because the text holds a NUL, where a conversion from a plain C string
    // would stop.
    QTest::newRow("other control codes stay in the line")
        << QByteArray("a\x0b\x0c\x7f\x00z\n", 7) << L{QByteArray("a\x0b\x0c\x7f\x00z", 6), ""};
}

void TestReceiveLogStore::SplitsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);

    ReceiveLogStore store;
    store.Append(bytes);
    QCOMPARE(linesOf(store), lines);
}

void TestReceiveLogStore::LineEndSplitAcrossAppendsCountsOnce_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("CR LF pairs") << QByteArray("OK\r\nREADY\r\n\r\nX");
    QTest::newRow("mixed line ends") << QByteArray("a\r\rb\n\rc\r\n\nd\r");
}

void TestReceiveLogStore::LineEndSplitAcrossAppendsCountsOnce()
{
    QFETCH(QByteArray, bytes);

    ReceiveLogStore whole;
    whole.Append(bytes);
    for (qsizetype split = 0; split <= bytes.size(); ++split) {
        ReceiveLogStore parts;
        parts.Append(QByteArrayView(bytes).first(split));
        parts.Append(QByteArrayView(bytes).sliced(split));
        QVERIFY2(startsOf(parts) == startsOf(whole), qPrintable(QString("split at %1").arg(split)));
        QCOMPARE(parts.Text(), bytes);
    }
    // Now every CR LF pair is split. The view covers the loop variable, so it is valid only during
    // the call.
    ReceiveLogStore bytewise;
    for (char c : bytes)
        bytewise.Append(QByteArrayView(&c, 1));
    QCOMPARE(startsOf(bytewise), startsOf(whole));
}

void TestReceiveLogStore::ClearStartsAfresh()
{
    ReceiveLogStore store;
    store.Append("old line\r");
    store.Clear();
    QCOMPARE(store.Size(), 0);
    QCOMPARE(store.Text(), QByteArray());
    QCOMPARE(store.LineCount(), 1);

    // The CR before the clear is gone, so this LF ends a line of its own.
    store.Append("\nnew");
    QCOMPARE(store.Text(), QByteArray("\nnew"));
    QCOMPARE(linesOf(store), (QList<QByteArray>{"", "new"}));
}

void TestReceiveLogStore::FindsTheLineOfAnOffset()
{
    ReceiveLogStore store;
    store.Append("ab\r\ncd\n\nef");
    // offsets:   0123 4567 8 9
    const QList<qint64> lineAtOffset{0, 0, 0, 0, 1, 1, 1, 2, 3, 3, 3};
    for (qint64 offset = 0; offset < lineAtOffset.size(); ++offset)
        QCOMPARE(store.LineOf(offset), lineAtOffset[offset]);
}

void TestReceiveLogStore::WritesEveryByte()
{
    ReceiveLogStore store;
    const QByteArray bytes = AllCodes().repeated(5000);
    store.Append(bytes);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(store.WriteTo(buffer));
    QCOMPARE(buffer.data(), bytes);
}

void TestReceiveLogStore::LineStartsPastFourGigabytes()
{
    constexpr qint64 G4 = qint64(1) << 32;
    const QList<qint64> starts{0, 10, G4 - 1, G4, G4 + 5, 3 * G4 + 7, 3 * G4 + 8};
    ReceiveLogLineStarts index;
    for (qint64 s : starts)
        index.push_back(s);
    for (qsizetype i = 0; i < starts.size(); ++i)
        QCOMPARE(index[i], starts[i]);
    // The answer is an entry's position, not its offset. An exact match counts, so G4 gives 3, and
    // an offset past the last entry gives the last position, 6.
    QCOMPARE(index.LastAtOrBefore(G4 - 2), 1);
    QCOMPARE(index.LastAtOrBefore(G4), 3);
    QCOMPARE(index.LastAtOrBefore(2 * G4), 4);
    QCOMPARE(index.LastAtOrBefore(5 * G4), 6);

    // Taking back an entry that crossed two boundaries and moving it past one.
    index.pop_back();
    index.pop_back();
    // Five entries remain and G4 + 5 is the last. The new one takes position 5, in a 4 GiB span
    // that had no entry before.
    index.push_back(2 * G4 + 1);
    QCOMPARE(index.Size(), 6);
    QCOMPARE(index[4], G4 + 5);
    QCOMPARE(index[5], 2 * G4 + 1);
    index.pop_back();
    // G4 + 9 lies in the same 4 GiB span as entry 4, so the popped entry's step into a later span
    // must leave no trace.
    index.push_back(G4 + 9);
    QCOMPARE(index[5], G4 + 9);
}

// No application object is created, since nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestReceiveLogStore)
#include "tst_receive_log_store.moc"
