#include "app/receivelog/ReceiveLogLayout.h"

#include <QTest>

namespace {

// Narrow letters take one pixel, 'W' two and '\t' three; CR and LF take none.
ReceiveLogAdvances testAdvances()
{
    ReceiveLogAdvances advances;
    advances.fill(64);
    advances['W'] = 128;
    advances['\t'] = 192;
    return advances;
}

struct ExpectedRow {
    qint64 line;
    qint64 rowInLine;
    qint64 from;
    qint64 to;
    bool operator==(const ExpectedRow &) const = default;
};

// Wraps by walking every character: row k of a line holds the characters whose
// x, counted from the line's start, lies in [k * band, (k + 1) * band).
QList<ExpectedRow> wrapByHand(const ReceiveLogStore &store, const ReceiveLogAdvances &advances, quint64 band)
{
    QList<ExpectedRow> rows;
    for (qint64 line = 0; line < store.lineCount(); ++line) {
        const qint64 start = store.lineStart(line);
        const qint64 end = store.lineContentEnd(line);
        ExpectedRow row{line, 0, start, start};
        quint64 x = 0;
        for (qint64 p = start; p < end; ++p) {
            const qint64 k = qint64(x / band);
            if (k != row.rowInLine) {
                row.to = p;
                rows.append(row);
                row = ExpectedRow{line, k, p, p};
            }
            x += advances[uchar(store.at(p))];
        }
        row.to = end;
        rows.append(row);
    }
    return rows;
}

QList<ExpectedRow> wrapByLayout(const ReceiveLogStore &store, const ReceiveLogLayout &layout)
{
    QList<ExpectedRow> rows;
    layout.visitRows(store, 0, [&](const ReceiveLogLayout::RowSpan &span) {
        rows.append(ExpectedRow{span.line, span.rowInLine, span.from, span.to});
        return true;
    });
    return rows;
}

QByteArray longLine(qsizetype length)
{
    QByteArray bytes(length, 'a');
    for (qsizetype i = 0; i < length; i += 7)
        bytes[i] = (i / 7) % 3 == 0 ? 'W' : '\t';
    return bytes;
}

}  // namespace

class TestReceiveLogLayout : public QObject {
    Q_OBJECT
private slots:
    void wrapsLikeWalkingEveryCharacter_data();
    void wrapsLikeWalkingEveryCharacter();
    void appendingInPiecesWrapsLikeOneAppend();
    void rewrapsForANewBand();
    void findsRowsInAVeryLongLine();
    void showsControlCodesAsSymbols_data();
    void showsControlCodesAsSymbols();
};

void TestReceiveLogLayout::wrapsLikeWalkingEveryCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("bandPixels");

    QTest::newRow("empty log") << QByteArray() << 10;
    QTest::newRow("short lines") << QByteArray("abc\r\ndef\n\rg") << 10;
    QTest::newRow("line exactly one band") << QByteArray("0123456789\n0123456789a") << 10;
    QTest::newRow("wide characters across the band") << QByteArray("WWWWWWWWWWW\r\naaaaaaaaaW\tW") << 10;
    QTest::newRow("band narrower than a character") << QByteArray("a\tWa\t\t\r\n") << 1;
    QTest::newRow("lines of 60 over checkpoints")
        << QByteArray("The quick brown fox jumps over the lazy dog, 0123456789 W\t\r\n").repeated(300) << 37;
    QTest::newRow("one line of 20000") << longLine(20000) << 53;
}

void TestReceiveLogLayout::wrapsLikeWalkingEveryCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, bandPixels);
    const quint64 band = quint64(bandPixels) * 64;

    ReceiveLogStore store;
    store.append(bytes);
    ReceiveLogLayout layout;
    layout.reset(store, testAdvances(), band);

    // A band narrower than the widest character ('\t') wraps as at that width.
    const QList<ExpectedRow> expected = wrapByHand(store, testAdvances(), std::max<quint64>(band, 192));
    QCOMPARE(wrapByLayout(store, layout), expected);
    QCOMPARE(layout.rowCount(), expected.size());
    for (qsizetype row = 0; row < expected.size(); ++row) {
        const ExpectedRow &e = expected[row];
        const ReceiveLogLayout::Row at = layout.rowAt(row);
        QCOMPARE(at.line, e.line);
        QCOMPARE(at.rowInLine, e.rowInLine);
        QCOMPARE(layout.rowStart(store, e.line, e.rowInLine), e.from);
        if (e.rowInLine == 0)
            QCOMPARE(layout.firstRowOfLine(e.line), row);
        for (qint64 offset = e.from; offset < e.to; offset += 1 + (e.to - e.from) / 5)
            QCOMPARE(layout.rowOfOffset(store, offset), row);
    }
}

void TestReceiveLogLayout::appendingInPiecesWrapsLikeOneAppend()
{
    const QByteArray bytes = QByteArray("OK\r\nWWW\taaaa\n\r\r\n") + longLine(9000) + "\r\nend\r";
    const quint64 band = 23 * 64;
    ReceiveLogStore whole;
    whole.append(bytes);
    ReceiveLogLayout expected;
    expected.reset(whole, testAdvances(), band);

    for (int piece : {1, 2, 3, 115, 4096}) {
        ReceiveLogStore store;
        ReceiveLogLayout layout;
        layout.reset(store, testAdvances(), band);
        for (qsizetype i = 0; i < bytes.size(); i += piece) {
            const qint64 oldSize = store.size();
            const qint64 oldLines = store.lineCount();
            store.append(QByteArrayView(bytes).sliced(i, std::min<qsizetype>(piece, bytes.size() - i)));
            layout.appended(store, oldSize, oldLines);
        }
        QCOMPARE(layout.rowCount(), expected.rowCount());
        QCOMPARE(wrapByLayout(store, layout), wrapByLayout(whole, expected));
    }
}

void TestReceiveLogLayout::rewrapsForANewBand()
{
    ReceiveLogStore store;
    store.append(QByteArray("short\r\n") + longLine(5000) + "\nWWWW\tWW\n");
    ReceiveLogLayout layout;
    layout.reset(store, testAdvances(), 40 * 64);
    for (int pixels : {7, 300, 3, 40}) {
        layout.setBand(quint64(pixels) * 64);
        QCOMPARE(wrapByLayout(store, layout), wrapByHand(store, testAdvances(), quint64(pixels) * 64));
    }
}

void TestReceiveLogLayout::findsRowsInAVeryLongLine()
{
    // 8 MiB of narrow letters, 100 to a row, after one short line.
    ReceiveLogStore store;
    store.append("first\n");
    const qint64 length = 8 * 1024 * 1024;
    store.append(QByteArray(length, 'a'));
    ReceiveLogLayout layout;
    layout.reset(store, testAdvances(), 100 * 64);

    QCOMPARE(layout.rowCount(), 1 + length / 100 + 1);
    for (qint64 k : {qint64(1), qint64(40), qint64(41), length / 200, length / 100}) {
        QCOMPARE(layout.rowStart(store, 1, k), 6 + 100 * k);
        QCOMPARE(layout.rowOfOffset(store, 6 + 100 * k + 99), 1 + k);
    }
    const ReceiveLogLayout::Row last = layout.rowAt(layout.rowCount() - 1);
    QCOMPARE(last.line, 1);
    QCOMPARE(last.rowInLine, length / 100);
}

void TestReceiveLogLayout::showsControlCodesAsSymbols_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("symbol");

    QTest::newRow("NUL") << 0 << 0x2400;
    QTest::newRow("BEL") << 7 << 0x2407;
    QTest::newRow("TAB") << 9 << 0x2409;
    QTest::newRow("VT") << 11 << 0x240B;
    QTest::newRow("FF") << 12 << 0x240C;
    QTest::newRow("ESC") << 27 << 0x241B;
    QTest::newRow("US") << 31 << 0x241F;
    QTest::newRow("DEL") << 127 << 0x2421;
    QTest::newRow("blank") << 32 << 0x20;
    QTest::newRow("letter") << int('A') << int('A');
    QTest::newRow("tilde") << int('~') << int('~');
    QTest::newRow("first of 128 to 255") << 0x80 << 0x80;
    QTest::newRow("e grave") << 0xE8 << 0xE8;
    QTest::newRow("y diaeresis") << 0xFF << 0xFF;
}

void TestReceiveLogLayout::showsControlCodesAsSymbols()
{
    QFETCH(int, byte);
    QFETCH(int, symbol);
    QCOMPARE(receiveLogSymbol(uchar(byte)).unicode(), char16_t(symbol));
}

QTEST_APPLESS_MAIN(TestReceiveLogLayout)
#include "tst_receive_log_layout.moc"
