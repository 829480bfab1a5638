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
    void RowsOfAllByteValues();
    void RowsOfAPartialSelection();
    void SelectsAndCopiesInTheHexView();
    void TogglingKeepsTheTopByte();
};

void TestReceiveLogHex::RowsOfAllByteValues()
{
    const QStringList rows = ReceiveLogHex::Dump(0, AllCodes()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 16);
    QCOMPARE(rows[4],
             QStringLiteral("00000040  40 41 42 43 44 45 46 47  48 49 4A 4B 4C 4D 4E 4F  @ABCDEFGHIJKLMNO"));
    for (int r = 0; r < 16; ++r) {
        const QString &row = rows[r];
        QCOMPARE(row.size(), ReceiveLogHex::Columns);
        QCOMPARE(row.left(8).toInt(nullptr, 16), r * 16);
        for (int i = 0; i < 16; ++i) {
            const int byte = r * 16 + i;
            QCOMPARE(row.mid(ReceiveLogHex::HexColumn(i), 2).toInt(nullptr, 16), byte);
            // Line ends and control codes show as their pictures, like the rest of the log.
            QCOMPARE(row[ReceiveLogHex::TextColumn + i], byte == '\r'   ? QChar(0x240D)
                                                         : byte == '\n' ? QChar(0x240A)
                                                                        : receiveLogSymbol(uchar(byte)));
        }
    }
}

void TestReceiveLogHex::RowsOfAPartialSelection()
{
    // Bytes 14 to 17: the end of one row and the start of the next, in their
    // columns; the columns of the bytes not selected stay blank.
    const QString dump = ReceiveLogHex::Dump(14, "abcd");
    QCOMPARE(dump, QStringLiteral("00000000") + QString(45, u' ') + "61 62" + QString(16, u' ') + "ab\n"
                       + "00000010  63 64" + QString(45, u' ') + "cd" + QString(14, u' ') + "\n");
}

void TestReceiveLogHex::SelectsAndCopiesInTheHexView()
{
    ShownLog shown;
    shown.log.Append(AllCodes());
    shown.log.SetHexView(true);
    QCOMPARE(shown.log.RowCount(), 16);

    shown.log.SelectAll();
    shown.log.Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), ReceiveLogHex::Dump(0, AllCodes()));

    // A drag from byte 3 of row 1, in hex, to the right half of byte 5 of row 2, as text.
    QWidget *viewport = shown.log.viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, shown.At(ReceiveLogHex::HexColumn(3) + 0.2, 1));
    shown.log.horizontalScrollBar()->setValue(shown.log.horizontalScrollBar()->maximum());
    QTest::mouseMove(viewport, shown.At(ReceiveLogHex::TextColumn + 5.7, 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, shown.At(ReceiveLogHex::TextColumn + 5.7, 2));
    QCOMPARE(shown.log.SelectionStart(), 19);
    QCOMPARE(shown.log.SelectionEnd(), 38);
    shown.log.Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), ReceiveLogHex::Dump(19, AllCodes().mid(19, 19)));

    // Back in the text, the same selection copies as the bytes themselves.
    shown.log.SetHexView(false);
    shown.log.Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(AllCodes().mid(19, 19)));
}

void TestReceiveLogHex::TogglingKeepsTheTopByte()
{
    ShownLog shown;
    shown.log.Append(numberedLines(2000));
    shown.log.verticalScrollBar()->setValue(777);
    const qsizetype top = shown.log.TopOffset();
    QVERIFY(top % 16 != 0);  // so that the hex view cannot start its top row there

    shown.log.SetHexView(true);
    QCOMPARE(shown.log.TopOffset(), top - top % 16);
    QVERIFY(!shown.log.IsAtEnd());
    shown.log.SetHexView(false);
    QCOMPARE(shown.log.TopOffset(), top);

    // At the end, each view stays at the end and so follows what arrives.
    shown.log.verticalScrollBar()->setValue(shown.log.verticalScrollBar()->maximum());
    shown.log.SetHexView(true);
    QVERIFY(shown.log.IsAtEnd());
    shown.log.Append(numberedLines(10));
    QVERIFY(shown.log.IsAtEnd());
    QCOMPARE(shown.log.RowCount(), (shown.log.Size() + 15) / 16);
}

QTEST_MAIN(TestReceiveLogHex)
#include "tst_receive_log_hex.moc"
