/*
 * Drives a real, shown ReceiveLog widget through its public calls, scroll bars, mouse, keyboard
 * and context menu, and checks text, offsets and drawn pixels. Each test builds its own ShownLog,
 * so no log text or scroll position carries over from one to the next. Offsets count bytes of the
 * appended text, line ends included. Where the widget may catch up only later, as with scroll
 * ranges and find results, the tests poll with the QTRY macros instead of comparing at once.
 */
#include "app/receivelog/ReceiveLog.h"
#include "tests/app/receivelog/LogBytes.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A log in bold type at its main window size, already on screen when the constructor ends. The
// pixel and mouse tests depend on this fixed width and on a laid-out viewport.
struct ShownLog {
    ReceiveLog log;
    ShownLog()
    {
        QFont font = log.font();
        font.setBold(true);
        log.setFont(font);
        log.resize(LogSize);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
    }
    QScrollBar *Bar() { return log.verticalScrollBar(); }
    // Whether anything but the background was drawn.
    bool HasInk()
    {
        // Compares every pixel with the palette's base colour, so a drawn caret or selection would
        // count as ink just as a glyph does.
        const QImage image = log.viewport()->grab().toImage();
        const QRgb background = log.palette().color(QPalette::Base).rgb();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    return true;
        return false;
    }
};

}  // namespace

// Qt Test runs the private slots in order of declaration; a slot named with _data only supplies
// the rows for the test of the same name.
class TestReceiveLog : public QObject {
    Q_OBJECT
private slots:
    void FollowsTheEndWhileAtTheBottom();
    void StaysWhereScrolledWhileTextArrives();
    void WrapsAVeryLongLineAndFollowsIt();
    void WithoutWordWrapLongLinesScrollSideways();
    void ClearEmptiesTextAndSelection();
    void SelectAllAndCopyGiveTheWholeText();
    void DragAndShiftClickSelect();
    void operatorCannotType();
    void DrawsVisibleSymbols_data();
    void DrawsVisibleSymbols();
    void SavesTheLogBytesExactly();
    void ContextMenuOffersTheLogsActions();
    void IsAReadOnlyTextBoxForAssistiveTechnology();
};

void TestReceiveLog::FollowsTheEndWhileAtTheBottom()
{
    ShownLog shown;
    QVERIFY(shown.log.IsAtEnd());
    QCOMPARE(shown.Bar()->maximum(), 0);

    QByteArray sent;
    for (int tick = 0; tick < 20; ++tick) {
        const QByteArray bytes = NumberedLines(tick * 10, 10);
        shown.log.Append(bytes);
        sent += bytes;
        QVERIFY(shown.log.IsAtEnd());
        // Holds whether or not the bar has its new range yet, since value and maximum must move
        // together.
        QCOMPARE(shown.Bar()->value(), shown.Bar()->maximum());
    }
    // The bar catches up with the next frame.
    QTRY_VERIFY(shown.Bar()->maximum() > 0);
    QCOMPARE(shown.Bar()->value(), shown.Bar()->maximum());
    // 200 numbered lines, plus the empty one that follows the last line end.
    QCOMPARE(shown.log.LineCount(), 201);
    QCOMPARE(shown.log.Text(), sent);
}

void TestReceiveLog::StaysWhereScrolledWhileTextArrives()
{
    ShownLog shown;
    shown.log.Append(NumberedLines(0, 300));
    shown.Bar()->setValue(100);
    QVERIFY(!shown.log.IsAtEnd());
    const qint64 top = shown.log.TopRow();
    const qsizetype topOffset = shown.log.TopOffset();
    QCOMPARE(shown.log.TextRange(topOffset, topOffset + 8), QByteArray("line 100"));

    shown.log.Append(NumberedLines(300, 100));
    // Row, byte offset and bar value are checked separately: the text in view must stay put
    // although the range below it grows.
    QCOMPARE(shown.log.TopRow(), top);
    QCOMPARE(shown.log.TopOffset(), topOffset);
    QCOMPARE(shown.Bar()->value(), 100);

    // Back at the bottom, the view follows again.
    shown.Bar()->setValue(shown.Bar()->maximum());
    shown.log.Append(NumberedLines(400, 100));
    QVERIFY(shown.log.IsAtEnd());
    QCOMPARE(shown.Bar()->value(), shown.Bar()->maximum());
}

void TestReceiveLog::WrapsAVeryLongLineAndFollowsIt()
{
    ShownLog shown;
    const QByteArray chunk(3000, 'x');
    for (int tick = 0; tick < 700; ++tick)
        shown.log.Append(chunk);
    // 700 chunks of 3000 characters make 2,100,000 in a single line, as no line end was sent.
    QCOMPARE(shown.log.LineCount(), 1);
    // A lower bound for any font: even at one pixel per character a row holds at most 353, and
    // 2,000,000 / 353 is 5665 rows.
    QVERIFY(shown.log.RowCount() > 2 * 1000 * 1000 / 353);
    // The top row must also lie near the end: within the last 353 * 30 = 10,590 characters, which
    // allows for 30 rows of the narrowest glyphs.
    QVERIFY(shown.log.IsAtEnd());
    // The bottom row shows the line's last characters.
    QVERIFY(shown.log.TopOffset() > shown.log.Size() - 353 * 30);
    QVERIFY(shown.HasInk());

    shown.Bar()->setValue(shown.Bar()->maximum() / 2);
    const qsizetype middle = shown.log.TopOffset();
    // Ends the long line and starts a second one while the view is halfway up, which must not move
    // the top row.
    shown.log.Append("\r\nnext");
    QCOMPARE(shown.log.TopOffset(), middle);
}

void TestReceiveLog::WithoutWordWrapLongLinesScrollSideways()
{
    ShownLog shown;
    QByteArray words;
    for (int i = 0; i < 60; ++i)
        words += "word" + QByteArray::number(i) + ' ';
    const QByteArray text = "short\r\n" + words + "end\r\nshort again";
    shown.log.Append(text);
    const qint64 wrappedRows = shown.log.RowCount();
    // The text has three lines, so more than three rows proves that the long one wrapped; the same
    // count serves as the baseline at the end.
    QVERIFY(wrappedRows > 3);
    QVERIFY(!shown.log.horizontalScrollBar()->isVisible());

    shown.log.SetWordWrap(false);
    QCOMPARE(shown.log.RowCount(), 3);
    QScrollBar *bar = shown.log.horizontalScrollBar();
    QTRY_VERIFY(bar->isVisible());
    QVERIFY(bar->maximum() > shown.log.viewport()->width());
    // Scrolled to the far right, the end of the long line lies under the pointer
    // near the right edge, where the wrapped view had the start of a row.
    const double rowMiddle = 1.5 * QFontMetrics(shown.log.font()).lineSpacing();
    // Row two starts at offset 7, right after the five letters of "short" and its two line end
    // bytes.
    QCOMPARE(shown.log.OffsetAt(QPointF(4, rowMiddle)), 7);
    bar->setValue(bar->maximum());
    // The offset just past "end", before its line end.
    const qsizetype lineEnd = text.indexOf("end\r\n") + 3;
    const qsizetype atRight = shown.log.OffsetAt(QPointF(shown.log.viewport()->width() - 1, rowMiddle));
    // Allows up to two characters short of the end, since the pointer sits one pixel inside the
    // edge and may fall on a glyph before the last boundary.
    QVERIFY2(atRight >= lineEnd - 2 && atRight <= lineEnd, qPrintable(QString::number(atRight)));

    // A match beyond the right edge is scrolled to; the one at the start scrolls back.
    bar->setValue(0);
    shown.log.Find("end", true, false);
    QTRY_COMPARE(shown.log.SelectionStart(), lineEnd - 3);
    QVERIFY(bar->value() > 0);
    const qsizetype shownAtRight = shown.log.OffsetAt(QPointF(shown.log.viewport()->width() - 1, rowMiddle));
    // The right edge must lie at or beyond the start of the match, so at least its beginning has
    // been scrolled into view.
    QVERIFY(shownAtRight >= lineEnd - 3);
    shown.log.Find("word0 ", true, true);
    QTRY_COMPARE(shown.log.SelectionStart(), 7);
    QCOMPARE(bar->value(), 0);

    // What arrives later widens the range: a longer line scrolls further.
    const int before = bar->maximum();
    // The leading line end closes "short again", so the new line holds the words twice and is
    // wider than the earlier longest one.
    shown.log.Append("\r\n" + words + words);
    QTRY_VERIFY(bar->maximum() > before);

    shown.log.SetWordWrap(true);
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(bar->value(), 0);
    // More rows than the first time, because the longer line added meanwhile wraps too.
    QVERIFY(shown.log.RowCount() > wrappedRows);
}

void TestReceiveLog::ClearEmptiesTextAndSelection()
{
    ShownLog shown;
    shown.log.Append(NumberedLines(0, 100));
    // Selects everything first, so that a selection surviving Clear would point past the end of
    // the empty text.
    shown.log.SelectAll();
    shown.log.Clear();
    QCOMPARE(shown.log.Text(), QByteArray());
    QCOMPARE(shown.log.Size(), 0);
    QVERIFY(!shown.log.HasSelection());
    // An empty log still counts one row.
    QCOMPARE(shown.log.RowCount(), 1);
    QCOMPARE(shown.Bar()->maximum(), 0);
    shown.log.Append("new");
    QCOMPARE(shown.log.Text(), QByteArray("new"));
}

void TestReceiveLog::SelectAllAndCopyGiveTheWholeText()
{
    ShownLog shown;
    // Covers NUL and the other control codes, once before and once after ordinary text, so a copy
    // that stopped at a NUL would come out short.
    const QByteArray bytes = AllCodes() + "OK\r\n" + AllCodes();
    shown.log.Append(bytes);
    // Emptied first, so that text left from earlier cannot make the comparison pass.
    QGuiApplication::clipboard()->clear();

    shown.log.setFocus();
    QTest::keyClick(&shown.log, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(shown.log.SelectedText(), bytes);
    QTest::keyClick(&shown.log, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(bytes));
}

void TestReceiveLog::DragAndShiftClickSelect()
{
    ShownLog shown;
    shown.log.Append("abc\r\ndef\r\nghi");
    QWidget *viewport = shown.log.viewport();
    const int rowHeight = QFontMetrics(shown.log.font()).lineSpacing();
    // Aims at the middle of a row: with a row height of 16 the two points lie at y = 9 and y = 25.
    const QPoint rowStart(1, 1 + rowHeight / 2);
    const QPoint secondRowEnd(viewport->width() - 2, 1 + rowHeight * 3 / 2);

    QTest::mousePress(viewport, Qt::LeftButton, {}, rowStart);
    QTest::mouseMove(viewport, secondRowEnd);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, secondRowEnd);
    // Dragging to the far right of row two takes "def" but not the line end after it.
    QCOMPARE(shown.log.SelectedText(), QByteArray("abc\r\ndef"));

    // Shift+click moves the selection's end and keeps its start.
    const QPoint belowAll(viewport->width() / 2, viewport->height() - 2);
    // A click below the last row counts as the end of the text.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, belowAll);
    QCOMPARE(shown.log.SelectedText(), QByteArray("abc\r\ndef\r\nghi"));

    // A plain click drops the selection, unlike the Shift+click before it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowStart);
    QVERIFY(!shown.log.HasSelection());
}

void TestReceiveLog::operatorCannotType()
{
    ShownLog shown;
    shown.log.Append("board");
    shown.log.setFocus();
    // Letters and Return, then Backspace, would each change the text of an editable box that has
    // the focus.
    QTest::keyClicks(&shown.log, "typed\r");
    QTest::keyClick(&shown.log, Qt::Key_Backspace);
    QTest::keyClick(&shown.log, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(shown.log.Text(), QByteArray("board"));
}

void TestReceiveLog::DrawsVisibleSymbols_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ink");

    QTest::newRow("letter") << QByteArray("A") << true;
    // Built with an explicit length, because the literal "\0" would give an empty array.
    QTest::newRow("NUL") << QByteArray(1, '\0') << true;
    QTest::newRow("BEL") << QByteArray("\x07") << true;
    QTest::newRow("VT") << QByteArray("\x0b") << true;
    QTest::newRow("DEL") << QByteArray("\x7f") << true;
    QTest::newRow("code 133") << QByteArray("\x85") << true;
    QTest::newRow("e grave") << QByteArray("\xe8") << true;
    // Mixes CR LF, lone LF and lone CR: each must act as a line end and leave no symbol behind.
    QTest::newRow("line ends only") << QByteArray("\r\n\n\r\r") << false;
}

void TestReceiveLog::DrawsVisibleSymbols()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ink);
    ShownLog shown;
    shown.log.Append(bytes);
    QCOMPARE(shown.HasInk(), ink);
}

void TestReceiveLog::SavesTheLogBytesExactly()
{
    ShownLog shown;
    // 3 * 256 + 4 = 772 bytes with mixed line ends, so any newline translation or text decoding on
    // the way to disk would show.
    const QByteArray bytes = AllCodes().repeated(3) + "\r\n\n\r";
    shown.log.Append(bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const QString path = dir.filePath("log.txt");
    QString error;
    QVERIFY2(shown.log.SaveTo(path, &error), qPrintable(error));
    QFile saved(path);
    // Opened without the Text flag, so that reading back converts no line ends either.
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);

    // The folder "missing" does not exist, so the save has to fail and fill in the error.
    QVERIFY(!shown.log.SaveTo(dir.filePath("missing/log.txt"), &error));
    QVERIFY2(error.startsWith("Could not save the log to "), qPrintable(error));
}

void TestReceiveLog::ContextMenuOffersTheLogsActions()
{
    ShownLog shown;
    shown.log.Append("abc");
    QStringList captions;
    // Armed before the event is sent: the captions are compared right after sendEvent, so the menu
    // has to be read and closed while that call is still running.
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                if (!action->isSeparator())
                    captions << action->text() + (action->isEnabled() ? "" : " (disabled)");
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            shown.log.viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(shown.log.viewport(), &event);
    // Copy is disabled as nothing is selected, and Stop Logging as no logging was started; the
    // order of the items is checked too.
    QCOMPARE(captions, (QStringList{"Copy (disabled)", "Select All", "Find…", "Hex View", "Word Wrap",
                                    "Time Stamps", "Log to File…", "Stop Logging (disabled)", "Save As…"}));

    // The toggles switch on, and off again, from the menu.
    const auto pick = [&](const QString &caption) {
        // The inner lambda holds `caption` by reference, so it must run before pick returns; it
        // does so while the menu is open inside sendEvent.
        QTimer::singleShot(0, [&] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions())
                    if (action->text() == caption)
                        action->trigger();
                menu->close();
            }
        });
        QApplication::sendEvent(shown.log.viewport(), &event);
    };
    pick("Hex View");
    QVERIFY(shown.log.HexView());
    pick("Time Stamps");
    QVERIFY(shown.log.TimeStampsShown());
    // Picked a second time, the same items must switch back off, which shows that they toggle
    // rather than only set.
    pick("Hex View");
    pick("Time Stamps");
    QVERIFY(!shown.log.HexView() && !shown.log.TimeStampsShown());
    // Word wrap is on at first: the menu turns it off and on again.
    QVERIFY(shown.log.WordWrap());
    pick("Word Wrap");
    QVERIFY(!shown.log.WordWrap());
    pick("Word Wrap");
    QVERIFY(shown.log.WordWrap());
    // Comes last, as it opens the find bar and nothing here closes it.
    pick("Find…");
    QVERIFY(shown.log.FindBarShown());
}

void TestReceiveLog::IsAReadOnlyTextBoxForAssistiveTechnology()
{
    ShownLog shown;
    const QByteArray bytes("OK\r\n\xe8 done");
    shown.log.Append(bytes);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&shown.log);
    QVERIFY(accessible);
    // Announced as an edit box whose state is read-only, so both the role and the state are
    // needed.
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().readOnly);
    QAccessibleTextInterface *text = accessible->textInterface();
    QVERIFY(text);
    // One character per byte: the ten bytes count as ten, with CR and LF counted separately.
    QCOMPARE(text->characterCount(), bytes.size());
    QCOMPARE(text->text(0, text->characterCount()), QString::fromLatin1(bytes));
    // Offsets 4 to 6 cover the byte E8 and the space after it, just past the four bytes of "OK"
    // and its line end.
    shown.log.SetSelection(4, 6);
    // Start at -1, so that a call that leaves them alone cannot pass.
    int from = -1, to = -1;
    text->selection(0, &from, &to);
    QCOMPARE(from, 4);
    QCOMPARE(to, 6);
}

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included below for the
// program to link.
QTEST_MAIN(TestReceiveLog)
#include "tst_receive_log.moc"
