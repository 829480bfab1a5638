#include "app/receivelog/ReceiveLog.h"
#include "app/receivelog/ReceiveLogHex.h"
#include "app/receivelog/ReceiveLogLayout.h"
#include "tests/app/receivelog/LogBytes.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>

namespace {

QByteArray numberedLines(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += "line " + QByteArray::number(i) + " of the numbered lines\r\n";
    return bytes;
}

struct ShownLog {
    ReceiveLog log;
    ShownLog()
    {
        log.resize(LogSize);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
    }
    // The width of a column of the hex view, from the same font the log takes.
    int Cell() const
    {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(log.font().pointSizeF());
        font.setBold(log.font().bold());
        return QFontMetrics(font).horizontalAdvance(QLatin1Char('0'));
    }
    int RowHeight() const
    {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(log.font().pointSizeF());
        font.setBold(log.font().bold());
        return QFontMetrics(font).lineSpacing();
    }
    QPoint At(double column, int row) const
    {
        const int x = 3 + int(column * Cell()) - log.horizontalScrollBar()->value();
        return QPoint(x, 1 + row * RowHeight() + RowHeight() / 2);
    }
};

}  // namespace

class TestReceiveLogHex : public QObject {
    Q_OBJECT
private slots:
    void RowsOfAllByteValues_data();
    void RowsOfAllByteValues();
    void RowsOfAPartialSelection();
    void BytesPerRowForAWidth_data();
    void BytesPerRowForAWidth();
    void RowsFitTheLogsWidth_data();
    void RowsFitTheLogsWidth();
    void SelectsAndCopiesInTheHexView();
    void TogglingKeepsTheTopByte();
    void WideningKeepsTheTopByte();
};

void TestReceiveLogHex::RowsOfAllByteValues_data()
{
    QTest::addColumn<int>("perRow");
    QTest::addColumn<QString>("fifthRow");
    QTest::newRow("16 a row")
        << 16 << "00000040  40 41 42 43 44 45 46 47  48 49 4A 4B 4C 4D 4E 4F  @ABCDEFGHIJKLMNO";
    QTest::newRow("8 a row") << 8 << "00000020  20 21 22 23 24 25 26 27   !\"#$%&'";
}

void TestReceiveLogHex::RowsOfAllByteValues()
{
    QFETCH(int, perRow);
    QFETCH(QString, fifthRow);
    const QStringList rows = ReceiveLogHex::Dump(0, AllCodes(), perRow).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 256 / perRow);
    QCOMPARE(rows[4], fifthRow);
    for (int r = 0; r < rows.size(); ++r) {
        const QString &row = rows[r];
        QCOMPARE(row.size(), ReceiveLogHex::Columns(perRow));
        QCOMPARE(row.left(8).toInt(nullptr, 16), r * perRow);
        for (int i = 0; i < perRow; ++i) {
            const int byte = r * perRow + i;
            QCOMPARE(row.mid(ReceiveLogHex::HexColumn(i), 2).toInt(nullptr, 16), byte);
            // Line ends and control codes show as their pictures, like the rest of the log.
            QCOMPARE(row[ReceiveLogHex::TextColumn(perRow) + i], byte == '\r' ? QChar(0x240D)
                                                                 : byte == '\n'
                                                                     ? QChar(0x240A)
                                                                     : receiveLogSymbol(uchar(byte)));
        }
    }
}

void TestReceiveLogHex::RowsOfAPartialSelection()
{
    // Bytes 14 to 17: the end of one row and the start of the next, in their
    // columns; the columns of the bytes not selected stay blank.
    const QString dump = ReceiveLogHex::Dump(14, "abcd", 16);
    QCOMPARE(dump, QStringLiteral("00000000") + QString(45, u' ') + "61 62" + QString(16, u' ') + "ab\n"
                       + "00000010  63 64" + QString(45, u' ') + "cd" + QString(14, u' ') + "\n");
    // Rows of 8 have no gap in the middle and their text two blanks after the hex.
    QCOMPARE(ReceiveLogHex::Dump(6, "abc", 8), QStringLiteral("00000000") + QString(20, u' ') + "61 62"
                                                   + QString(8, u' ') + "ab\n" + "00000008  63"
                                                   + QString(23, u' ') + "c" + QString(7, u' ') + "\n");
}

void TestReceiveLogHex::BytesPerRowForAWidth_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("perRow");
    QTest::newRow("narrower than a short row") << 20 << 8;
    QTest::newRow("a short row exactly") << ReceiveLogHex::Columns(8) << 8;
    QTest::newRow("one column short of a long row") << ReceiveLogHex::Columns(16) - 1 << 8;
    QTest::newRow("a long row exactly") << ReceiveLogHex::Columns(16) << 16;
    QTest::newRow("far wider: still 16") << 400 << 16;
}

void TestReceiveLogHex::BytesPerRowForAWidth()
{
    QFETCH(int, columns);
    QFETCH(int, perRow);
    QCOMPARE(ReceiveLogHex::BytesPerRowFor(columns), perRow);
}

void TestReceiveLogHex::RowsFitTheLogsWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("perRow");
    QTest::newRow("the log in the window at its first size") << LogSize.width() << 8;
    QTest::newRow("the log of a wide window") << 2 * LogSize.width() << 16;
}

void TestReceiveLogHex::RowsFitTheLogsWidth()
{
    QFETCH(int, width);
    QFETCH(int, perRow);
    ShownLog shown;
    shown.log.resize(width, LogSize.height());
    shown.log.Append(AllCodes());
    shown.log.SetHexView(true);
    QCOMPARE(shown.log.HexBytesPerRow(), perRow);
    QCOMPARE(shown.log.RowCount(), 256 / perRow);
    // Every column lies inside the view: nothing to scroll to.
    QVERIFY(3 + ReceiveLogHex::Columns(perRow) * shown.Cell() <= shown.log.viewport()->width());
    QCOMPARE(shown.log.horizontalScrollBar()->maximum(), 0);
    QVERIFY(!shown.log.horizontalScrollBar()->isVisible());

    // Copy gives the rows as shown.
    shown.log.SelectAll();
    shown.log.Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), ReceiveLogHex::Dump(0, AllCodes(), perRow));
}

void TestReceiveLogHex::SelectsAndCopiesInTheHexView()
{
    ShownLog shown;
    shown.log.Append(AllCodes());
    shown.log.SetHexView(true);
    shown.log.verticalScrollBar()->setValue(0);
    const int perRow = shown.log.HexBytesPerRow();

    // A drag from byte 3 of row 1, in hex, to the right half of byte 5 of row 2, as text.
    QWidget *viewport = shown.log.viewport();
    const int textColumn = ReceiveLogHex::TextColumn(perRow);
    QTest::mousePress(viewport, Qt::LeftButton, {}, shown.At(ReceiveLogHex::HexColumn(3) + 0.2, 1));
    QTest::mouseMove(viewport, shown.At(textColumn + 5.7, 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, shown.At(textColumn + 5.7, 2));
    const int from = perRow + 3;
    const int to = 2 * perRow + 6;
    QCOMPARE(shown.log.SelectionStart(), from);
    QCOMPARE(shown.log.SelectionEnd(), to);
    shown.log.Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             ReceiveLogHex::Dump(from, AllCodes().mid(from, to - from), perRow));

    // Back in the text, the same selection copies as the bytes themselves.
    shown.log.SetHexView(false);
    shown.log.Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(AllCodes().mid(from, to - from)));
}

void TestReceiveLogHex::TogglingKeepsTheTopByte()
{
    ShownLog shown;
    shown.log.Append(numberedLines(2000));
    shown.log.verticalScrollBar()->setValue(777);
    const qsizetype top = shown.log.TopOffset();
    QVERIFY(top % 8 != 0);  // so that the hex view cannot start its top row there

    shown.log.SetHexView(true);
    const int perRow = shown.log.HexBytesPerRow();
    QCOMPARE(shown.log.TopOffset(), top - top % perRow);
    QVERIFY(!shown.log.IsAtEnd());
    shown.log.SetHexView(false);
    QCOMPARE(shown.log.TopOffset(), top);

    // At the end, each view stays at the end and so follows what arrives.
    shown.log.verticalScrollBar()->setValue(shown.log.verticalScrollBar()->maximum());
    shown.log.SetHexView(true);
    QVERIFY(shown.log.IsAtEnd());
    shown.log.Append(numberedLines(10));
    QVERIFY(shown.log.IsAtEnd());
    QCOMPARE(shown.log.RowCount(), (shown.log.Size() + perRow - 1) / perRow);
}

void TestReceiveLogHex::WideningKeepsTheTopByte()
{
    // The rows grow from 8 bytes to 16 and back as the log widens and narrows; the
    // byte at the top stays in the top row, and back in the text it is at the top.
    ShownLog shown;
    shown.log.Append(numberedLines(2000));
    shown.log.verticalScrollBar()->setValue(777);
    const qsizetype top = shown.log.TopOffset();
    shown.log.SetHexView(true);
    QCOMPARE(shown.log.HexBytesPerRow(), 8);

    shown.log.resize(2 * LogSize.width(), LogSize.height());
    QCOMPARE(shown.log.HexBytesPerRow(), 16);
    QCOMPARE(shown.log.TopOffset(), top - top % 16);
    shown.log.resize(LogSize);
    QCOMPARE(shown.log.HexBytesPerRow(), 8);
    QCOMPARE(shown.log.TopOffset(), top - top % 8);
    shown.log.SetHexView(false);
    QCOMPARE(shown.log.TopOffset(), top);
}

QTEST_MAIN(TestReceiveLogHex)
#include "tst_receive_log_hex.moc"
