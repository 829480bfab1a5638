/*
 * Checks how the receive log's text is broken into rows, and which symbol stands for each byte.
 * The same store is wrapped twice, by ReceiveLogLayout and by a slow walk over every character,
 * and the two lists of rows must agree. The layout's look-ups, from row to offset and back, are
 * then checked against that list. Further tests reach one store by different ways, such as
 * appending in pieces or changing the band, and expect the rows of a fresh layout. Widths are in
 * 64ths of a pixel throughout, so pixel counts are multiplied by 64 before they go in.
 */
#include "app/receivelog/ReceiveLogLayout.h"

#include <QTest>

namespace {

// Narrow letters take one pixel, 'W' two and '\t' three; CR and LF take none.
ReceiveLogAdvances testAdvances()
{
    // 64 is one pixel, so 128 is two and 192 three. The tab is the widest character here, which
    // sets the narrowest band that has an effect.
    ReceiveLogAdvances advances;
    advances.fill(64);
    advances['W'] = 128;
    advances['\t'] = 192;
    return advances;
}

// One row of the expected wrapping: bytes from up to but not including to, with rowInLine counted
// from 0 in each line. The comparison lets whole lists go into one QCOMPARE.
struct ExpectedRow {
    qint64 line;
    qint64 rowInLine;
    qint64 from;
    qint64 to;
    bool operator==(const ExpectedRow &) const = default;
};

// Wraps row by row as a reader would: take the characters that start inside the
// band; if the line goes on, end the row after a blank that is the first character
// not to fit, else after the row's last blank, else (one long word) where it is full.
QList<ExpectedRow> wrapByHand(const ReceiveLogStore &store, const ReceiveLogAdvances &advances, quint64 band)
{
    QList<ExpectedRow> rows;
    for (qint64 line = 0; line < store.LineCount(); ++line) {
        const qint64 end = store.LineContentEnd(line);
        qint64 from = store.LineStart(line);
        // Ends only through the breaks below, once a row reaches the line's end. An empty line
        // gives one empty row, as from equals end at once.
        for (qint64 k = 0;; ++k) {
            qint64 full = from;
            // The test is on where a character starts, so the last one may stick out of the band:
            // in a band of 4 pixels two tabs fit, starting at 0 and 3. The first character is
            // taken whatever the band, so each row moves on by at least one.
            for (quint64 x = 0; full < end && (full == from || x < band); ++full)
                x += advances[uchar(store.At(full))];
            if (full == end) {
                rows.append(ExpectedRow{line, k, from, end});
                break;
            }
            qint64 to = full;
            // "abc def" at width 3 fills up at offset 3, which is the blank, so the row becomes
            // "abc " and the next starts with "def".
            if (store.At(full) == ' ') {
                to = full + 1;
            } else {
                // "a verylongword b" at width 5 is full before the 'y'; the blank at offset 1
                // makes the row "a ". The next row, "veryl", holds no blank, so to stays at full
                // and the word is cut there.
                for (qint64 p = full - 1; p >= from; --p) {
                    if (store.At(p) == ' ') {
                        to = p + 1;
                        break;
                    }
                }
            }
            // A blank that doesn't fit can be the last character of its line. The row then closes
            // the line; going round again would add an empty row after it.
            if (to == end) {
                rows.append(ExpectedRow{line, k, from, end});
                break;
            }
            rows.append(ExpectedRow{line, k, from, to});
            from = to;
        }
    }
    return rows;
}

QList<ExpectedRow> wrapByLayout(const ReceiveLogStore &store, const ReceiveLogLayout &layout)
{
    QList<ExpectedRow> rows;
    layout.visitRows(store, 0, [&](const ReceiveLogLayout::RowSpan &span) {
        rows.append(ExpectedRow{span.line, span.rowInLine, span.from, span.to});
        // Returning true asks for the next row, so the visit runs to the end of the log.
        return true;
    });
    return rows;
}

// Words of varied length and width, now and then one longer than any row.
QByteArray longLine(qsizetype length)
{
    QByteArray bytes(length, 'a');
    // Every seventh byte changes in turn to 'W', tab and blank, so single blanks lie 21 bytes
    // apart, at 14, 35 and so on.
    for (qsizetype i = 0; i < length; i += 7)
        bytes[i] = (i / 7) % 3 == 0 ? 'W' : (i / 7) % 3 == 1 ? '\t' : ' ';
    for (qsizetype i = 0; i + 3 < length; i += 997)
        bytes[i] = bytes[i + 1] = bytes[i + 2] = ' ';
    // 150 'W' make a word 300 pixels wide. This pass comes last because it has to overwrite the
    // blanks set before, or the word would fall apart.
    for (qsizetype i = 500; i < length; i += 3001)
        std::fill(bytes.begin() + i, bytes.begin() + std::min(length, i + 150), 'W');
    return bytes;
}

// The rows of a text as strings, with one-pixel characters.
QStringList rowTexts(const QByteArray &text, int bandPixels)
{
    ReceiveLogAdvances advances;
    advances.fill(64);
    ReceiveLogStore store;
    store.Append(text);
    ReceiveLogLayout layout;
    // With one pixel for each character, the band is simply the number of characters that fit in a
    // row.
    layout.Reset(store, advances, quint64(bandPixels) * 64);
    QStringList rows;
    layout.visitRows(store, 0, [&](const ReceiveLogLayout::RowSpan &span) {
        rows.append(QString::fromLatin1(store.Bytes(span.from, span.to)));
        return true;
    });
    return rows;
}

}  // namespace

class TestReceiveLogLayout : public QObject {
    Q_OBJECT
private slots:
    void WrapsAtWordBoundaries_data();
    void WrapsAtWordBoundaries();
    void WrapsLikeWalkingEveryCharacter_data();
    void WrapsLikeWalkingEveryCharacter();
    void AppendingInPiecesWrapsLikeOneAppend();
    void RewrapsForANewBand();
    void FindsRowsInAVeryLongLine();
    void ShowsControlCodesAsSymbols_data();
    void ShowsControlCodesAsSymbols();
};

void TestReceiveLogLayout::WrapsAtWordBoundaries_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("rows");

    // At width 12 the first row would reach into "<speed>" and falls back to the blank before it.
    // The second is full at the 'e' of "move" and falls back behind both blanks.
    QTest::newRow("the board's help text")
        << QByteArray("F/B/L/R/S <speed>  move") << 12 << QStringList{"F/B/L/R/S ", "<speed>  ", "move"};
    QTest::newRow("fits: one row") << QByteArray("two words") << 9 << QStringList{"two words"};
    QTest::newRow("blank that does not fit ends the row")
        << QByteArray("abc def") << 3 << QStringList{"abc ", "def"};
    QTest::newRow("a word longer than a row breaks inside")
        << QByteArray("a verylongword b") << 5 << QStringList{"a ", "veryl", "ongwo", "rd b"};
    QTest::newRow("no blank at all") << QByteArray("abcdefgh") << 3 << QStringList{"abc", "def", "gh"};
    // Two blanks fit and the third, the first not to fit, still joins the row, which makes three
    // in each.
    QTest::newRow("only blanks") << QByteArray("      ") << 2 << QStringList{"   ", "   "};
    // Only one blank may hang over the edge: the third of the run starts the next row.
    QTest::newRow("run of blanks at the edge") << QByteArray("ab   cd") << 3 << QStringList{"ab  ", " cd"};
    QTest::newRow("leading blank of a line") << QByteArray(" abcd") << 3 << QStringList{" ", "abc", "d"};
    QTest::newRow("each line wraps on its own")
        << QByteArray("ab cd\r\nef gh\rij") << 3 << QStringList{"ab ", "cd", "ef ", "gh", "ij"};
}

void TestReceiveLogLayout::WrapsAtWordBoundaries()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(QStringList, rows);
    QCOMPARE(rowTexts(text, width), rows);
}

void TestReceiveLogLayout::WrapsLikeWalkingEveryCharacter_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("bandPixels");

    QTest::newRow("empty log") << QByteArray() << 10;
    QTest::newRow("short lines") << QByteArray("abc\r\ndef\n\rg") << 10;
    // Ten characters fill the band exactly and must not leave an empty row behind; the eleventh in
    // the second line needs a row of its own.
    QTest::newRow("line exactly one band") << QByteArray("0123456789\n0123456789a") << 10;
    QTest::newRow("wide characters across the band") << QByteArray("WWWWWWWWWWW\r\naaaaaaaaaW\tW") << 10;
    QTest::newRow("band narrower than a character") << QByteArray("a\tWa\t\t\r\n") << 1;
    QTest::newRow("lines of 60 over checkpoints")
        << QByteArray("The quick brown fox jumps over the lazy dog, 0123456789 W\t\r\n").repeated(300) << 37;
    QTest::newRow("one line of 20000") << longLine(20000) << 53;
    QTest::newRow("one line of 20000, narrow") << longLine(20000) << 4;
}

void TestReceiveLogLayout::WrapsLikeWalkingEveryCharacter()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, bandPixels);
    const quint64 band = quint64(bandPixels) * 64;

    ReceiveLogStore store;
    store.Append(bytes);
    ReceiveLogLayout layout;
    layout.Reset(store, testAdvances(), band);

    // A band narrower than the widest character ('\t') wraps as at that width.
    const QList<ExpectedRow> expected = wrapByHand(store, testAdvances(), std::max<quint64>(band, 192));
    QCOMPARE(wrapByLayout(store, layout), expected);
    QCOMPARE(layout.RowCount(), expected.size());
    for (qsizetype row = 0; row < expected.size(); ++row) {
        const ExpectedRow &e = expected[row];
        const ReceiveLogLayout::Row at = layout.RowAt(store, row);
        QCOMPARE(at.line, e.line);
        QCOMPARE(at.rowInLine, e.rowInLine);
        QCOMPARE(layout.RowStart(store, e.line, e.rowInLine), e.from);
        if (e.rowInLine == 0)
            QCOMPARE(layout.FirstRowOfLine(store, e.line), row);
        // The step grows with the row, so at most five offsets are tried in each, the first among
        // them. Empty rows have no offset to try.
        for (qint64 offset = e.from; offset < e.to; offset += 1 + (e.to - e.from) / 5)
            QCOMPARE(layout.RowOfOffset(store, offset), row);
    }
}

void TestReceiveLogLayout::AppendingInPiecesWrapsLikeOneAppend()
{
    const QByteArray bytes = QByteArray("OK\r\nWWW\taaaa\n\r\r\n") + longLine(9000) + "\r\nend\r";
    const quint64 band = 23 * 64;
    ReceiveLogStore whole;
    whole.Append(bytes);
    ReceiveLogLayout expected;
    expected.Reset(whole, testAdvances(), band);

    // Pieces of one byte split each CR LF: the CR ends a line by itself at first, and the LF that
    // follows must join it instead of starting another. The larger pieces cut words and rows at
    // varied places.
    for (int piece : {1, 2, 3, 115, 4096}) {
        ReceiveLogStore store;
        ReceiveLogLayout layout;
        layout.Reset(store, testAdvances(), band);
        for (qsizetype i = 0; i < bytes.size(); i += piece) {
            // Both values have to be read before the store grows, because they tell the layout
            // where the new bytes begin.
            const qint64 oldSize = store.Size();
            const qint64 oldLines = store.LineCount();
            store.Append(QByteArrayView(bytes).sliced(i, std::min<qsizetype>(piece, bytes.size() - i)));
            layout.Appended(store, oldSize, oldLines);
        }
        QCOMPARE(layout.RowCount(), expected.RowCount());
        QCOMPARE(wrapByLayout(store, layout), wrapByLayout(whole, expected));
    }
}

void TestReceiveLogLayout::RewrapsForANewBand()
{
    ReceiveLogStore store;
    store.Append(QByteArray("short\r\n") + longLine(5000) + "\nWWWW\tWW\n");
    ReceiveLogLayout layout;
    layout.Reset(store, testAdvances(), 40 * 64);
    // The same layout goes narrower and wider in turn and ends at its first band, so rows left
    // over from an earlier width would show up. 3 pixels is just the width of a tab.
    for (int pixels : {7, 300, 3, 40}) {
        layout.SetBand(store, quint64(pixels) * 64);
        QCOMPARE(wrapByLayout(store, layout), wrapByHand(store, testAdvances(), quint64(pixels) * 64));
    }
}

void TestReceiveLogLayout::FindsRowsInAVeryLongLine()
{
    // 8 MiB of narrow letters, 100 to a row, after one short line.
    ReceiveLogStore store;
    store.Append("first\n");
    const qint64 length = 8 * 1024 * 1024;
    store.Append(QByteArray(length, 'a'));
    ReceiveLogLayout layout;
    layout.Reset(store, testAdvances(), 100 * 64);

    // 8388608 letters make 83886 full rows and one of 8 letters; with the short line's row that is
    // 83888.
    QCOMPARE(layout.RowCount(), 1 + length / 100 + 1);
    for (qint64 k : {qint64(1), qint64(40), qint64(41), length / 200, length / 100}) {
        // The long line starts at offset 6, behind "first\n". Its row 40 therefore starts at 4006,
        // and offset 4105, the last letter of that row, lies in row 41 of the log because the
        // short line takes row 0.
        QCOMPARE(layout.RowStart(store, 1, k), 6 + 100 * k);
        QCOMPARE(layout.RowOfOffset(store, 6 + 100 * k + 99), 1 + k);
    }
    const ReceiveLogLayout::Row last = layout.RowAt(store, layout.RowCount() - 1);
    QCOMPARE(last.line, 1);
    QCOMPARE(last.rowInLine, length / 100);
}

void TestReceiveLogLayout::ShowsControlCodesAsSymbols_data()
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
    // Codes 0 to 31 map to 0x2400 plus the code, but DEL doesn't follow that sum: its picture
    // comes at 0x2421.
    QTest::newRow("DEL") << 127 << 0x2421;
    QTest::newRow("blank") << 32 << 0x20;
    QTest::newRow("letter") << int('A') << int('A');
    QTest::newRow("tilde") << int('~') << int('~');
    // Bytes from 128 up keep their own value, as in Latin-1, even where that is a control code.
    QTest::newRow("first of 128 to 255") << 0x80 << 0x80;
    QTest::newRow("e grave") << 0xE8 << 0xE8;
    QTest::newRow("y diaeresis") << 0xFF << 0xFF;
}

void TestReceiveLogLayout::ShowsControlCodesAsSymbols()
{
    QFETCH(int, byte);
    QFETCH(int, symbol);
    QCOMPARE(receiveLogSymbol(uchar(byte)).unicode(), char16_t(symbol));
}

// Store, layout and symbols are used here without a widget or font, so no application object is
// created.
QTEST_APPLESS_MAIN(TestReceiveLogLayout)
#include "tst_receive_log_layout.moc"
