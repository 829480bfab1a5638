#include "app/Form1.h"
#include "device/BoardController.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

// What counts as an edit of the port and line fields: only a text that really
// changes, or another item picked from a list, closes the line (and ends the wait
// for a lost one). Focus changes, a list opened and closed, the same item picked
// again and Enter leave it alone, also when the field's text, one of its list's
// items, was typed over another item that the list still points at.
class LineFieldChangesTest : public QObject {
    Q_OBJECT
private slots:
    void NoChangeKeepsTheLineOpen_data();
    void NoChangeKeepsTheLineOpen();
    void NoChangeKeepsWaitingForALostLine_data();
    void NoChangeKeepsWaitingForALostLine();
    void PickingAnotherItemClosesTheLine_data();
    void PickingAnotherItemClosesTheLine();
};

namespace {

void Retype(QComboBox *combo, const QString &text)
{
    QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(combo->lineEdit(), text);
}

// Opens the list and picks an item with the keyboard, as the operator does: the
// list closes on it and the field is told the item was activated.
void PickFromList(QComboBox *combo, const QString &text)
{
    const int row = combo->findText(text);
    QVERIFY2(row >= 0, qPrintable(text));
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QTRY_VERIFY(view->isVisible());
    view->setCurrentIndex(combo->model()->index(row, combo->modelColumn()));
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}

// The fast line, then the field in focus with its text typed over another item of
// its list: the list's current item is not the text, which is one of its items.
void PrepareField(TestConsole &console, QComboBox *combo)
{
    console.SetLine(QStringLiteral("115200"), QStringLiteral("1"));
    Ui(console.Form()).tabs->setCurrentIndex(3);
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    const QString text = combo->currentText();
    combo->setCurrentIndex(combo->findText(text) == 0 ? 1 : 0);
    Retype(combo, text);
    QCOMPARE(combo->currentText(), text);
    QVERIFY(combo->itemText(combo->currentIndex()) != text);
    QVERIFY(combo->findText(text) >= 0);
}

void Connect(TestConsole &console)
{
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    QCOMPARE(Ui(console.Form()).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
}

// Collects what the controller tells of the line from now on; `told` must outlive
// the console.
void RecordLineStates(Form1 &form, QList<LineState> &told)
{
    QObject::connect(&form.Controller(), &BoardController::LineStateChanged, &form,
                     [&told](LineState state) { told << state; });
}

// Things the operator does to a field that leave its text as it is.
void AddNonChangeRows()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("act");

    for (const char *name : {"port", "baud", "handshaking", "format", "stop"}) {
        for (const char *act : {"focus out", "list opened and closed", "same item picked",
                                "Enter in the text", "Enter on the field"})
            QTest::addRow("%s: %s", name, act) << QString::fromLatin1(name) << QString::fromLatin1(act);
    }
}

void DoNonChange(Form1 &form, QComboBox *combo, const QString &act)
{
    const QString text = combo->currentText();
    const int items = combo->count();
    if (act == QLatin1String("focus out")) {
        Ui(form).delayField->setFocus();
        QTRY_VERIFY(Ui(form).delayField->hasFocus());
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        Ui(form).delayField->setFocus();
        QTRY_VERIFY(Ui(form).delayField->hasFocus());
    } else if (act == QLatin1String("list opened and closed")) {
        combo->showPopup();
        QTRY_VERIFY(combo->view()->isVisible());
        combo->hidePopup();
        QTRY_VERIFY(!combo->view()->isVisible());
    } else if (act == QLatin1String("same item picked")) {
        PickFromList(combo, text);
    } else if (act == QLatin1String("Enter in the text")) {
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    } else if (act == QLatin1String("Enter on the field")) {
        QTest::keyClick(combo, Qt::Key_Return);
    } else {
        qFatal("no act %s", qPrintable(act));
    }
    QCOMPARE(combo->currentText(), text);
    QCOMPARE(combo->count(), items);
}

}  // namespace

void LineFieldChangesTest::NoChangeKeepsTheLineOpen_data()
{
    AddNonChangeRows();
}

void LineFieldChangesTest::NoChangeKeepsTheLineOpen()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, act);

    QList<LineState> told;
    TestConsole console;
    Form1 &form = console.Form();
    QComboBox *combo = LineFieldNamed(form, fieldName);
    PrepareField(console, combo);
    Connect(console);
    const QString lineStatus = Ui(form).lineStatus->text();
    RecordLineStates(form, told);

    DoNonChange(form, combo, act);

    QVERIFY(form.MSComm1().PortOpen());
    QVERIFY(told.isEmpty());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    QCOMPARE(Ui(form).lineStatus->text(), lineStatus);
    QCOMPARE(console.board.ReceiveAll(), QByteArray());
    QVERIFY(console.boxes.seen.isEmpty());
}

void LineFieldChangesTest::NoChangeKeepsWaitingForALostLine_data()
{
    AddNonChangeRows();
}

void LineFieldChangesTest::NoChangeKeepsWaitingForALostLine()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, act);

    QList<LineState> told;
    TestConsole console;
    Form1 &form = console.Form();
    QComboBox *combo = LineFieldNamed(form, fieldName);
    PrepareField(console, combo);
    Connect(console);
    RecordLineStates(form, told);
    console.board.HangUp();
    QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), 3000);
    QVERIFY(told == QList<LineState>{LineState::Lost});
    told.clear();

    DoNonChange(form, combo, act);

    QVERIFY(told.isEmpty());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    QVERIFY(Ui(form).connectionStatus->toolTip().contains(QStringLiteral("reconnects")));
    // Still waited for: the device comes back and the console connects by itself.
    PtyPeer back;
    QVERIFY(console.links.Link(1, back.DevicePath()));
    QTRY_COMPARE_WITH_TIMEOUT(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"), 4000);
    QCOMPARE(back.Receive(8), QByteArray("X0000000"));
    QVERIFY(form.MSComm1().PortOpen());
    QVERIFY(console.boxes.seen.isEmpty());
}

void LineFieldChangesTest::PickingAnotherItemClosesTheLine_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<bool>("lost");  // the line was lost and is waited for
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("line");

    QTest::newRow("port") << "port"
                          << "Comm2" << false << " Comm2 : Disconnected"
                          << " Setting Comm2  : 115200,N,8,1";
    QTest::newRow("baud") << "baud"
                          << "9600" << false << " Comm1 : Disconnected"
                          << " Setting Comm1  : 9600,N,8,1";
    QTest::newRow("handshaking") << "handshaking"
                                 << "Even" << false << " Comm1 : Disconnected"
                                 << " Setting Comm1  : 115200,E,8,1";
    QTest::newRow("format") << "format"
                            << "7" << false << " Comm1 : Disconnected"
                            << " Setting Comm1  : 115200,N,7,1";
    QTest::newRow("stop bits") << "stop"
                               << "2" << false << " Comm1 : Disconnected"
                               << " Setting Comm1  : 115200,N,8,2";
    QTest::newRow("baud while a lost line is waited for") << "baud"
                                                          << "9600" << true << " Comm1 : Disconnected"
                                                          << " Setting Comm1  : 9600,N,8,1";
}

void LineFieldChangesTest::PickingAnotherItemClosesTheLine()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, picked);
    QFETCH(bool, lost);
    QFETCH(QString, connection);
    QFETCH(QString, line);

    TestConsole console;
    Form1 &form = console.Form();
    QComboBox *combo = LineFieldNamed(form, fieldName);
    PrepareField(console, combo);
    Connect(console);
    if (lost) {
        console.board.HangUp();
        QTRY_VERIFY_WITH_TIMEOUT(Ui(form).connectionStatus->toolTip().contains(QStringLiteral("reconnects")),
                                 3000);
    }

    PickFromList(combo, picked);

    QCOMPARE(combo->currentText(), picked);
    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), connection);
    QCOMPARE(Ui(form).connectionStatus->toolTip(), QString());
    QCOMPARE(Ui(form).lineStatus->text(), line);
    QCOMPARE(QByteArray::fromStdString(form.MSComm1().Settings()),
             line.section(QLatin1Char(' '), -1).toLatin1());
    if (lost) {
        // No longer waited for: the device comes back and nothing opens it.
        PtyPeer back;
        QVERIFY(console.links.Link(1, back.DevicePath()));
        QCOMPARE(back.ReceiveAll(2500), QByteArray());
        QVERIFY(!form.MSComm1().PortOpen());
    } else {
        QCOMPARE(console.board.ReceiveAll(), QByteArray());
    }
    QVERIFY(console.boxes.seen.isEmpty());
}

QTEST_MAIN(LineFieldChangesTest)
#include "tst_line_field_changes.moc"
