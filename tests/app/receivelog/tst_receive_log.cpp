#include "app/receivelog/ReceiveLog.h"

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

// The log's place and size in the main window: 5295 x 6315 twips.
constexpr QSize LogSize(353, 421);

QByteArray numberedLines(int from, int count)
{
    QByteArray bytes;
    for (int i = from; i < from + count; ++i)
        bytes += "line " + QByteArray::number(i) + "\r\n";
    return bytes;
}

QByteArray allCodes()
{
    QByteArray bytes;
    for (int c = 0; c < 256; ++c)
        bytes.append(char(c));
    return bytes;
}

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
    QScrollBar *bar() { return log.verticalScrollBar(); }
    // Whether anything but the background was drawn.
    bool hasInk()
    {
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

class TestReceiveLog : public QObject {
    Q_OBJECT
private slots:
    void followsTheEndWhileAtTheBottom();
    void staysWhereScrolledWhileTextArrives();
    void wrapsAVeryLongLineAndFollowsIt();
    void clearEmptiesTextAndSelection();
    void selectAllAndCopyGiveTheWholeText();
    void dragAndShiftClickSelect();
    void operatorCannotType();
    void drawsVisibleSymbols_data();
    void drawsVisibleSymbols();
    void savesTheLogBytesExactly();
    void contextMenuOffersTheLogsActions();
    void isAReadOnlyTextBoxForAssistiveTechnology();
};

void TestReceiveLog::followsTheEndWhileAtTheBottom()
{
    ShownLog shown;
    QVERIFY(shown.log.isAtEnd());
    QCOMPARE(shown.bar()->maximum(), 0);

    QByteArray sent;
    for (int tick = 0; tick < 20; ++tick) {
        const QByteArray bytes = numberedLines(tick * 10, 10);
        shown.log.append(bytes);
        sent += bytes;
        QVERIFY(shown.log.isAtEnd());
        QCOMPARE(shown.bar()->value(), shown.bar()->maximum());
    }
    QVERIFY(shown.bar()->maximum() > 0);
    QCOMPARE(shown.log.lineCount(), 201);
    QCOMPARE(shown.log.text(), sent);
}

void TestReceiveLog::staysWhereScrolledWhileTextArrives()
{
    ShownLog shown;
    shown.log.append(numberedLines(0, 300));
    shown.bar()->setValue(100);
    QVERIFY(!shown.log.isAtEnd());
    const qint64 top = shown.log.topRow();
    const qsizetype topOffset = shown.log.topOffset();
    QCOMPARE(shown.log.textRange(topOffset, topOffset + 8), QByteArray("line 100"));

    shown.log.append(numberedLines(300, 100));
    QCOMPARE(shown.log.topRow(), top);
    QCOMPARE(shown.log.topOffset(), topOffset);
    QCOMPARE(shown.bar()->value(), 100);

    // Back at the bottom, the view follows again.
    shown.bar()->setValue(shown.bar()->maximum());
    shown.log.append(numberedLines(400, 100));
    QVERIFY(shown.log.isAtEnd());
    QCOMPARE(shown.bar()->value(), shown.bar()->maximum());
}

void TestReceiveLog::wrapsAVeryLongLineAndFollowsIt()
{
    ShownLog shown;
    const QByteArray chunk(3000, 'x');
    for (int tick = 0; tick < 700; ++tick)
        shown.log.append(chunk);
    QCOMPARE(shown.log.lineCount(), 1);
    QVERIFY(shown.log.rowCount() > 2 * 1000 * 1000 / 353);
    QVERIFY(shown.log.isAtEnd());
    // The bottom row shows the line's last characters.
    QVERIFY(shown.log.topOffset() > shown.log.size() - 353 * 30);
    QVERIFY(shown.hasInk());

    shown.bar()->setValue(shown.bar()->maximum() / 2);
    const qsizetype middle = shown.log.topOffset();
    shown.log.append("\r\nnext");
    QCOMPARE(shown.log.topOffset(), middle);
}

void TestReceiveLog::clearEmptiesTextAndSelection()
{
    ShownLog shown;
    shown.log.append(numberedLines(0, 100));
    shown.log.selectAll();
    shown.log.clear();
    QCOMPARE(shown.log.text(), QByteArray());
    QCOMPARE(shown.log.size(), 0);
    QVERIFY(!shown.log.hasSelection());
    QCOMPARE(shown.log.rowCount(), 1);
    QCOMPARE(shown.bar()->maximum(), 0);
    shown.log.append("new");
    QCOMPARE(shown.log.text(), QByteArray("new"));
}

void TestReceiveLog::selectAllAndCopyGiveTheWholeText()
{
    ShownLog shown;
    const QByteArray bytes = allCodes() + "OK\r\n" + allCodes();
    shown.log.append(bytes);
    QGuiApplication::clipboard()->clear();

    shown.log.setFocus();
    QTest::keyClick(&shown.log, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(shown.log.selectedText(), bytes);
    QTest::keyClick(&shown.log, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(bytes));
}

void TestReceiveLog::dragAndShiftClickSelect()
{
    ShownLog shown;
    shown.log.append("abc\r\ndef\r\nghi");
    QWidget *viewport = shown.log.viewport();
    const int rowHeight = QFontMetrics(shown.log.font()).lineSpacing();
    const QPoint rowStart(1, 1 + rowHeight / 2);
    const QPoint secondRowEnd(viewport->width() - 2, 1 + rowHeight * 3 / 2);

    QTest::mousePress(viewport, Qt::LeftButton, {}, rowStart);
    QTest::mouseMove(viewport, secondRowEnd);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, secondRowEnd);
    QCOMPARE(shown.log.selectedText(), QByteArray("abc\r\ndef"));

    // Shift+click moves the selection's end and keeps its start.
    const QPoint belowAll(viewport->width() / 2, viewport->height() - 2);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, belowAll);
    QCOMPARE(shown.log.selectedText(), QByteArray("abc\r\ndef\r\nghi"));

    QTest::mouseClick(viewport, Qt::LeftButton, {}, rowStart);
    QVERIFY(!shown.log.hasSelection());
}

void TestReceiveLog::operatorCannotType()
{
    ShownLog shown;
    shown.log.append("board");
    shown.log.setFocus();
    QTest::keyClicks(&shown.log, "typed\r");
    QTest::keyClick(&shown.log, Qt::Key_Backspace);
    QTest::keyClick(&shown.log, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(shown.log.text(), QByteArray("board"));
}

void TestReceiveLog::drawsVisibleSymbols_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ink");

    QTest::newRow("letter") << QByteArray("A") << true;
    QTest::newRow("NUL") << QByteArray(1, '\0') << true;
    QTest::newRow("BEL") << QByteArray("\x07") << true;
    QTest::newRow("VT") << QByteArray("\x0b") << true;
    QTest::newRow("DEL") << QByteArray("\x7f") << true;
    QTest::newRow("code 133") << QByteArray("\x85") << true;
    QTest::newRow("e grave") << QByteArray("\xe8") << true;
    QTest::newRow("line ends only") << QByteArray("\r\n\n\r\r") << false;
}

void TestReceiveLog::drawsVisibleSymbols()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ink);
    ShownLog shown;
    shown.log.append(bytes);
    QCOMPARE(shown.hasInk(), ink);
}

void TestReceiveLog::savesTheLogBytesExactly()
{
    ShownLog shown;
    const QByteArray bytes = allCodes().repeated(3) + "\r\n\n\r";
    shown.log.append(bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    const QString path = dir.filePath("log.txt");
    QString error;
    QVERIFY2(shown.log.saveTo(path, &error), qPrintable(error));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), bytes);

    QVERIFY(!shown.log.saveTo(dir.filePath("missing/log.txt"), &error));
    QVERIFY2(error.startsWith("Could not save the log to "), qPrintable(error));
}

void TestReceiveLog::contextMenuOffersTheLogsActions()
{
    ShownLog shown;
    shown.log.append("abc");
    QStringList captions;
    QTimer::singleShot(0, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                if (!action->isSeparator())
                    captions << action->text() + (action->isEnabled() ? "" : " (disabled)");
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), shown.log.viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(shown.log.viewport(), &event);
    QCOMPARE(captions, (QStringList{"Copy (disabled)", "Select All", "Find…", "Hex View", "Time Stamps",
                                    "Log to File…", "Stop Logging (disabled)", "Save As…"}));

    // The toggles switch on, and off again, from the menu.
    const auto pick = [&](const QString &caption) {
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
    pick("Hex View");
    pick("Time Stamps");
    QVERIFY(!shown.log.HexView() && !shown.log.TimeStampsShown());
    pick("Find…");
    QVERIFY(shown.log.FindBarShown());
}

void TestReceiveLog::isAReadOnlyTextBoxForAssistiveTechnology()
{
    ShownLog shown;
    const QByteArray bytes("OK\r\n\xe8 done");
    shown.log.append(bytes);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&shown.log);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QVERIFY(accessible->state().readOnly);
    QAccessibleTextInterface *text = accessible->textInterface();
    QVERIFY(text);
    QCOMPARE(text->characterCount(), bytes.size());
    QCOMPARE(text->text(0, text->characterCount()), QString::fromLatin1(bytes));
    shown.log.setSelection(4, 6);
    int from = -1, to = -1;
    text->selection(0, &from, &to);
    QCOMPARE(from, 4);
    QCOMPARE(to, 6);
}

QTEST_MAIN(TestReceiveLog)
#include "tst_receive_log.moc"
