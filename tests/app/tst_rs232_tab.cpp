/*
 * Drives the port, baud, handshaking, format and stop-bit fields of the real window and checks
 * three things that can differ: the status texts on screen, the port number and the settings
 * string held by MSComm1. Each test builds its own TestConsole, so every one starts from Comm1 and
 * 1200,N,8,1 with the line closed. Helpers make the edits, either key by key or in one step,
 * because the form reacts to each change of text and the number of changes is part of what is
 * tested. Data slots feed the test of the same name, one run per row.
 */
#include "app/Form1.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

// The port and line-settings fields of the RS232 tab, edited key by key as the
// operator does, against a pseudo-terminal board on com1 (com2 and up dangle).
class LineSettingsFieldsTest : public QObject {
    Q_OBJECT
private slots:
    void TypingBaudAppliesEveryIntermediateText();
    void LineFieldTexts_data();
    void LineFieldTexts();
    void SettingsComeFromAllFourFields();
    void PortTexts_data();
    void PortTexts();
    void TypingPortSetsCommPortOnlyAtLastCharacter();
    void EditClosesOpenLine_data();
    void EditClosesOpenLine();
    void PortTooltipNamesDevice_data();
    void PortTooltipNamesDevice();
};

namespace {

void showRs232Tab(Form1 &form)
{
    // Tab indexes count from 0, so this is the fourth tab; moving the tabs about means changing
    // this number.
    Ui(form).tabs->setCurrentIndex(3);
}

// Select all and delete, as one edit.
void clearField(QComboBox *combo)
{
    // Selecting first makes the deletion a single change to empty text; one Backspace per
    // character would add a reaction for each shorter text.
    QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
}

// The field passes through the empty text and every prefix on its way, and the form reacts to
// each: "9600" makes five changes.
void retype(QComboBox *combo, const QString &text)
{
    clearField(combo);
    QTest::keyClicks(combo->lineEdit(), text);
}

// Replaces the whole text in one edit, as a paste over a selection does.
void pasteOver(QComboBox *combo, const QString &text)
{
    // The insert replaces the selection, so no prefix of the new text shows up as a text of its
    // own.
    combo->lineEdit()->selectAll();
    if (text.isEmpty())
        combo->lineEdit()->del();
    else
        combo->lineEdit()->insert(text);
}

// Reads what the control holds, which may differ from the line the status field shows.
QByteArray settingsInForce(const Form1 &form)
{
    return QByteArray::fromStdString(form.MSComm1().Settings());
}

// Builds the expected status text, blanks included: "Comm1" and "9,N,8,1" give " Setting Comm1  :
// 9,N,8,1", with two blanks before the colon.
QString status(const QString &portText, const QString &line)
{
    return QStringLiteral(" Setting ") + portText + QStringLiteral("  : ") + line;
}

}  // namespace

void LineSettingsFieldsTest::TypingBaudAppliesEveryIntermediateText()
{
    TestConsole console;
    Form1 &form = console.Form();
    showRs232Tab(form);
    QStringList shown;
    // Connected just before the edit, so the list holds only the texts that the edit itself
    // causes.
    QObject::connect(Ui(form).lineStatus, &QLineEdit::textChanged, Ui(form).lineStatus,
                     [&shown](const QString &text) { shown << text; });

    retype(Ui(form).baudField, QStringLiteral("9600"));

    // The first entry comes from clearing the field: the baud element is empty but its comma
    // stays. The four digits then add one entry each.
    QCOMPARE(shown,
             QStringList({status("Comm1", ",N,8,1"), status("Comm1", "9,N,8,1"), status("Comm1", "96,N,8,1"),
                          status("Comm1", "960,N,8,1"), status("Comm1", "9600,N,8,1")}));
    QCOMPARE(settingsInForce(form), QByteArray("9600,N,8,1"));
    QCOMPARE(Ui(form).lineStatus->text(), QStringLiteral(" Setting Comm1  : 9600,N,8,1"));
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    QVERIFY(console.boxes.seen.isEmpty());
}

void LineSettingsFieldsTest::LineFieldTexts_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("taken");  // a text every line takes: it must be in force

    // The parity element is the first character of the handshaking text, so an empty text leaves
    // nothing between the two commas.
    QTest::newRow("empty handshaking gives an empty parity element") << "handshaking"
                                                                     << ""
                                                                     << "1200,,8,1" << false;
    QTest::newRow("lower-case handshaking gives a lower-case parity letter") << "handshaking"
                                                                             << "none"
                                                                             << "1200,n,8,1" << true;
    QTest::newRow("only the first character of handshaking counts") << "handshaking"
                                                                    << "Even"
                                                                    << "1200,E,8,1" << true;
    QTest::newRow("baud text whole") << "baud"
                                     << "115200"
                                     << "115200,N,8,1" << true;
    QTest::newRow("format text whole") << "format"
                                       << "7"
                                       << "1200,N,7,1" << true;
    QTest::newRow("stop-bit text whole") << "stop"
                                         << "2"
                                         << "1200,N,8,2" << true;
    QTest::newRow("blanks are not trimmed") << "stop"
                                            << " 2 "
                                            << "1200,N,8, 2 " << false;
    QTest::newRow("no number is checked") << "baud"
                                          << "fast"
                                          << "fast,N,8,1" << false;
}

void LineSettingsFieldsTest::LineFieldTexts()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, typed);
    QFETCH(QString, line);
    QFETCH(bool, taken);

    TestConsole console;
    Form1 &form = console.Form();
    showRs232Tab(form);
    // Sets the control to port 3 while the port field still reads Comm1. A line field that applied
    // the port field again would bring the port back to 1 and fail the check below.
    QCOMPARE(form.MSComm1().SetCommPort(3), SerialCode::Ok);  // the line reaction leaves it alone

    retype(LineFieldNamed(form, fieldName), typed);

    QCOMPARE(Ui(form).lineStatus->text(), status("Comm1", line));
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    // For the other rows only the displayed line is checked; what the control then holds is left
    // open here.
    if (taken)
        QCOMPARE(settingsInForce(form), line.toLatin1());
    QCOMPARE(form.MSComm1().CommPort(), std::int16_t(3));
    QVERIFY(console.boxes.seen.isEmpty());
}

void LineSettingsFieldsTest::SettingsComeFromAllFourFields()
{
    TestConsole console;
    Form1 &form = console.Form();
    showRs232Tab(form);
    // Three fields are changed by program and the fourth by keys, so the final string is right
    // only if the last reaction reads all four: 19200, the O of "Odd", 7 and 2.
    Ui(form).baudField->setEditText(QStringLiteral("19200"));  // changes by program count too
    Ui(form).handshakingField->setEditText(QStringLiteral("Odd"));
    Ui(form).formatField->setEditText(QStringLiteral("7"));

    retype(Ui(form).stopBitsField, QStringLiteral("2"));

    QCOMPARE(settingsInForce(form), QByteArray("19200,O,7,2"));
    QCOMPARE(Ui(form).lineStatus->text(), status("Comm1", "19200,O,7,2"));
}

void LineSettingsFieldsTest::PortTexts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("commPort");

    // The port starts at 3, so "unchanged" is told apart from "back to 1". Each
    // text arrives in one edit: typed, "Comm2 " would pass through "Comm2".
    QTest::newRow("Comm2 maps") << "Comm2" << 2;
    QTest::newRow("Comm4 maps") << "Comm4" << 4;
    // Upper and lower case count: "comm2" leaves the port at 3.
    QTest::newRow("other case is no port") << "comm2" << 3;
    QTest::newRow("trailing blank is no port") << "Comm2 " << 3;
    QTest::newRow("leading blank is no port") << " Comm2" << 3;
    QTest::newRow("beyond Comm4 is no port") << "Comm5" << 3;
    QTest::newRow("empty text is no port") << "" << 3;
}

void LineSettingsFieldsTest::PortTexts()
{
    QFETCH(QString, typed);
    QFETCH(int, commPort);

    TestConsole console;
    Form1 &form = console.Form();
    showRs232Tab(form);
    // Moves the port to 3 through the field itself, which also shows that a change by program
    // reaches the control.
    Ui(form).portField->setEditText(QStringLiteral("Comm3"));
    QCOMPARE(form.MSComm1().CommPort(), std::int16_t(3));
    // The port reaction does not write Settings: what is in force stays.
    QCOMPARE(form.MSComm1().SetSettings("4800,E,7,1"), SerialCode::Ok);

    pasteOver(Ui(form).portField, typed);

    QCOMPARE(form.MSComm1().CommPort(), std::int16_t(commPort));
    QCOMPARE(Ui(form).connectionStatus->text(),
             QStringLiteral(" ") + typed + QStringLiteral(" : Disconnected"));
    // The status line is put together from the fields, so it shows 1200,N,8,1 although the control
    // was given 4800,E,7,1 directly.
    QCOMPARE(Ui(form).lineStatus->text(), status(typed, "1200,N,8,1"));
    QCOMPARE(settingsInForce(form), QByteArray("4800,E,7,1"));
    QVERIFY(console.boxes.seen.isEmpty());
}

void LineSettingsFieldsTest::TypingPortSetsCommPortOnlyAtLastCharacter()
{
    TestConsole console;
    Form1 &form = console.Form();
    showRs232Tab(form);
    Ui(form).portField->setEditText(QStringLiteral("Comm3"));
    // The empty text names no port, so the control keeps 3 while both status texts lose the port
    // name.
    clearField(Ui(form).portField);
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral("  : Disconnected"));
    QCOMPARE(Ui(form).lineStatus->text(), status("", "1200,N,8,1"));

    QList<int> ports;
    QStringList connection, line;
    for (const QChar c : QStringLiteral("Comm2")) {
        QTest::keyClicks(Ui(form).portField->lineEdit(), QString(c));
        // Read straight after each key with no waiting, so the reaction has to be complete by the
        // time the key click returns.
        ports << form.MSComm1().CommPort();
        connection << Ui(form).connectionStatus->text();
        line << Ui(form).lineStatus->text();
    }

    // "C" to "Comm" name no port and leave 3 in place; only the fifth character makes it 2.
    QCOMPARE(ports, QList<int>({3, 3, 3, 3, 2}));
    QCOMPARE(connection, QStringList({" C : Disconnected", " Co : Disconnected", " Com : Disconnected",
                                      " Comm : Disconnected", " Comm2 : Disconnected"}));
    QCOMPARE(line,
             QStringList({status("C", "1200,N,8,1"), status("Co", "1200,N,8,1"), status("Com", "1200,N,8,1"),
                          status("Comm", "1200,N,8,1"), status("Comm2", "1200,N,8,1")}));
}

void LineSettingsFieldsTest::EditClosesOpenLine_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<bool>("applyEnabled");
    QTest::addColumn<QString>("connection");  // after one Backspace in the field

    // Backspace turns "Comm1" into "Comm", which the connection text repeats; edits of the other
    // fields leave the port name whole.
    QTest::newRow("port") << "port" << true << " Comm : Disconnected";
    QTest::newRow("baud") << "baud" << true << " Comm1 : Disconnected";
    QTest::newRow("handshaking") << "handshaking" << true << " Comm1 : Disconnected";
    QTest::newRow("format") << "format" << true << " Comm1 : Disconnected";
    QTest::newRow("stop bits") << "stop" << true << " Comm1 : Disconnected";
    QTest::newRow("disabled Apply stays disabled") << "baud" << false << " Comm1 : Disconnected";
}

void LineSettingsFieldsTest::EditClosesOpenLine()
{
    QFETCH(QString, fieldName);
    QFETCH(bool, applyEnabled);
    QFETCH(QString, connection);

    TestConsole console;
    Form1 &form = console.Form();
    showRs232Tab(form);
    Ui(form).connectAction->trigger();
    QVERIFY(form.MSComm1().PortOpen());
    // Takes the eight bytes sent on connecting, so that anything the board receives later must
    // come from the edit.
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    // Set after connecting, so that only the edit lies between this state and the check that it is
    // unchanged.
    Ui(form).applyButton->setEnabled(applyEnabled);

    QLineEdit *edit = LineFieldNamed(form, fieldName)->lineEdit();
    // End drops any selection and puts the cursor last, so Backspace removes exactly one
    // character.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Backspace);

    QVERIFY(!form.MSComm1().PortOpen());
    QCOMPARE(Ui(form).connectionStatus->text(), connection);
    QCOMPARE(Ui(form).applyButton->isEnabled(), applyEnabled);
    QCOMPARE(console.board.ReceiveAll(), QByteArray());  // nothing reopens or sends
    QVERIFY(console.boxes.seen.isEmpty());
}

void LineSettingsFieldsTest::PortTooltipNamesDevice_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("reachesBoard");

    QTest::newRow("Comm1 reaches the board") << "Comm1" << true;
    QTest::newRow("Comm2 is a dangling link") << "Comm2" << false;
    // None of the texts passed through while typing names a port, so port 1 stays in force and the
    // tooltip still shows the board.
    QTest::newRow("a text that is no port keeps the port in force") << "my board" << true;
}

void LineSettingsFieldsTest::PortTooltipNamesDevice()
{
    QFETCH(QString, typed);
    QFETCH(bool, reachesBoard);

    TestConsole console;
    Form1 &form = console.Form();
    showRs232Tab(form);
    // Checked before any edit, so the tooltip must already be filled in at start-up.
    QVERIFY(Ui(form).portField->toolTip().contains(console.board.DevicePath()));  // from the start

    retype(Ui(form).portField, typed);

    const QString tip = Ui(form).portField->toolTip();
    // Exactly one of the two must appear: the board's device path, or the words "no device".
    QCOMPARE(tip.contains(console.board.DevicePath()), reachesBoard);
    QCOMPARE(tip.contains(QLatin1String("no device")), !reachesBoard);
}

// The test class is declared in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(LineSettingsFieldsTest)
#include "tst_rs232_tab.moc"
