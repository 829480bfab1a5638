/*
 * Checks the port labels at two levels. The table-driven test feeds hand-filled structures to
 * PortReachWords and PortEntryLabel, so none of its devices has to exist. The other test sets up
 * four differently connected ports, opens the field's list in the window and picks an entry,
 * following the choice through to the status text and the serial component.
 */
#include "app/Form1.h"
#include "app/PortField.h"
#include "serial/PortIdentity.h"
#include "serial/PortMap.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QTest>

// The port field's list names what each port reaches, while its text stays the
// port's name.
class PortFieldEntriesTest : public QObject {
    Q_OBJECT
private slots:
    void WordsForWhatAPortReaches_data();
    void WordsForWhatAPortReaches();
    void ListNamesTheDevicesAndAPickSetsTheName();
};

void PortFieldEntriesTest::WordsForWhatAPortReaches_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("network");
    QTest::addColumn<QString>("usbName");
    QTest::addColumn<QString>("label");

    // The folder prefix is dropped from the device and the USB name follows after a comma, so
    // /dev/ttyUSB0 reads as ttyUSB0.
    QTest::newRow("a USB adapter") << "/dev/ttyUSB0" << false << "FTDI FT232R USB UART"
                                   << "Comm1 — ttyUSB0, FTDI FT232R USB UART";
    QTest::newRow("a built-in port") << "/dev/ttyS1" << false << ""
                                     << "Comm1 — ttyS1";
    // A path that does not begin with the prefix is kept whole, so it still says where the device
    // is.
    QTest::newRow("a device outside /dev") << "/run/board/line" << false << ""
                                           << "Comm1 — /run/board/line";
    QTest::newRow("a network line") << "rfc2217://127.0.0.1:2217" << true << ""
                                    << "Comm1 — rfc2217://127.0.0.1:2217";
    // With no device the label is the bare port name, without a dash.
    QTest::newRow("nothing reached") << "" << false << ""
                                     << "Comm1";
}

void PortFieldEntriesTest::WordsForWhatAPortReaches()
{
    QFETCH(QString, device);
    QFETCH(bool, network);
    QFETCH(QString, usbName);
    QFETCH(QString, label);
    PortReach reach;
    reach.port = 1;
    reach.device = device;
    reach.network = network;
    TtyIdentity tty;
    tty.usbName = usbName;
    // The prefix to strip is an argument, which keeps the wording independent of the machine's
    // real device folder.
    QCOMPARE(PortEntryLabel(QStringLiteral("Comm1"), PortReachWords(reach, tty, QStringLiteral("/dev/"))),
             label);
}

void PortFieldEntriesTest::ListNamesTheDevicesAndAPickSetsTheName()
{
    TestConsole console;
    // Comm1 the machine's one serial port, an FTDI adapter; Comm2 the board's
    // pseudo-terminal; Comm3 a network line; Comm4 a link to nothing.
    QVERIFY(console.links.machine.AddUsbTty(QStringLiteral("ttyUSB0"), QStringLiteral("1-2"),
                                            QStringLiteral("A1")));
    QVERIFY(console.links.Unlink(1));
    QVERIFY(console.links.Link(2, console.board.DevicePath()));
    // The link goes before a plain file named com3 takes its place; opening a symbolic link for
    // writing would write to its target instead.
    QVERIFY(console.links.Unlink(3));
    QFile address(console.links.Folder() + QStringLiteral("/com3"));
    QVERIFY(address.open(QIODevice::WriteOnly));
    address.write("tcp://127.0.0.1:4001\n");
    // Closing flushes the buffered address to disk, so that the whole line is there to be read.
    address.close();

    Form1 &form = console.Form();
    // The field's page has to be current, or the field would be hidden when its list is opened.
    Ui(form).tabs->setCurrentIndex(3);
    // The cast gives access to EntryLabel and fails the test if the window holds some other kind
    // of combo box.
    auto *field = qobject_cast<PortField *>(Ui(form).portField);
    QVERIFY(field);
    field->showPopup();
    QAbstractItemView *list = field->view();
    QTRY_VERIFY(list->isVisible());

    QCOMPARE(field->EntryLabel(0), QStringLiteral("Comm1 — ttyUSB0, FTDI FT232R USB UART"));
    // The pseudo-terminal's name differs from run to run, so only the start of the label and the
    // last part of the path are compared: for /dev/pts/4 the label must end in 4.
    QVERIFY2(field->EntryLabel(1).startsWith(QStringLiteral("Comm2 — "))
                 && field->EntryLabel(1).endsWith(console.board.DevicePath().section(QLatin1Char('/'), -1)),
             qPrintable(field->EntryLabel(1)));
    QCOMPARE(field->EntryLabel(2), QStringLiteral("Comm3 — tcp://127.0.0.1:4001"));
    QCOMPARE(field->EntryLabel(3), QStringLiteral("Comm4"));
    // The list is wide enough for its longest label.
    QVERIFY(list->width() >= list->fontMetrics().horizontalAdvance(field->EntryLabel(0)));

    // A pick puts the port's name into the field, which the line and its status use.
    list->setCurrentIndex(field->model()->index(0, 0));
    // The text is set to another port first, so that Comm1 in the field afterwards can only come
    // from the pick.
    field->setEditText(QStringLiteral("Comm2"));
    // Return goes to the list, not the field, and chooses the row made current above.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(field->currentText(), QStringLiteral("Comm1"));
    QCOMPARE(Ui(form).lineStatus->text(), QStringLiteral(" Setting Comm1  : 1200,N,8,1"));
    // The pick must reach the serial component too, as the number 1 rather than the name.
    QCOMPARE(form.MSComm1().CommPort(), 1);
}

QTEST_MAIN(PortFieldEntriesTest)
#include "tst_port_field_entries.moc"
