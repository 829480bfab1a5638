#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/Pacing.h"
#include "settings/SettingsRecords.h"
#include "tests/support/FormControls.h"
#include "tests/support/Ser2net.h"
#include "tests/support/SimulatedBoard.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <optional>

// Whole sessions of the real window against the simulated board, as an operator
// would go through them.
class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void WholeSession_data();
    void WholeSession();
};

namespace {

QByteArray SettingsFile(int port, const QByteArray &baud, std::int32_t delay)
{
    using namespace SettingsRecords;
    return EncodeNumber(port) + *EncodeText(baud) + *EncodeText("None") + *EncodeText("8") + *EncodeText("1")
           + EncodeInt32(delay);
}

bool LogHas(const Form1 &form, const char *text)
{
    return Ui(form).receiveLog->Text().contains(text);
}

void Applied(Form1 &form)
{
    for (QCheckBox *box : {Ui(form).lampFlag, Ui(form).crashFlag, Ui(form).alarmOnFlag})
        box->setChecked(true);
    for (QCheckBox *box : {Ui(form).modalityFlag, Ui(form).explorerFlag})
        box->setChecked(false);
    Ui(form).alarmHour->setText(QStringLiteral("07"));
    Ui(form).alarmMinute->setText(QStringLiteral("30"));
    Ui(form).dateDay->setText(QStringLiteral("24"));
    Ui(form).dateMonth->setText(QStringLiteral("12"));
    Ui(form).dateYear->setText(QStringLiteral("26"));
    Ui(form).timeHour->setText(QStringLiteral("12"));
    Ui(form).timeMinute->setText(QStringLiteral("30"));
    Ui(form).timeSecond->setText(QStringLiteral("00"));
}

// Walks through a session: greeting, a typed command, driving, reading and
// writing the settings. Leaves the Setting tab current.
void RunSession(TestConsole &console)
{
    Form1 &form = console.Form();
    Ui(form).connectAction->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(LogHas(form, "Vantrelo board v1.1 ready\r\n"), 5000);

    QTest::keyClicks(Ui(form).commandEntry, QStringLiteral("status"));
    QTest::keyClick(Ui(form).commandEntry, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(LogHas(form, "mode "), 5000);

    Ui(form).tabs->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(LogHas(form, "Driving mode\r\n"), 5000);
    Ui(form).speedSlider->setValue(5);
    Ui(form).forwardButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(LogHas(form, "Forward at speed 5\r\n"), 5000);

    // The board starts with every flag off and the alarm at 00:00, off.
    Ui(form).tabs->setCurrentIndex(2);
    QVERIFY(!Ui(form).lampFlag->isChecked() && !Ui(form).alarmOnFlag->isChecked());
    QCOMPARE(Ui(form).alarmHour->text(), QStringLiteral("00"));
    QCOMPARE(Ui(form).alarmMinute->text(), QStringLiteral("00"));
    for (QLineEdit *field : {Ui(form).dateDay, Ui(form).dateMonth, Ui(form).dateYear, Ui(form).timeHour,
                             Ui(form).timeMinute, Ui(form).timeSecond})
        QCOMPARE(field->text().size(), 2);
    QVERIFY(!Ui(form).applyButton->isEnabled());

    Applied(form);
    QVERIFY(Ui(form).applyButton->isEnabled());
    Ui(form).applyButton->click();
    QCOMPARE(console.boxes.Texts(), QStringList{QStringLiteral("System has been updated!")});
    QVERIFY(!Ui(form).applyButton->isEnabled());

    // Reading the settings again gives what was applied.
    Ui(form).tabs->setCurrentIndex(3);
    Ui(form).tabs->setCurrentIndex(2);
    QVERIFY(Ui(form).lampFlag->isChecked() && !Ui(form).modalityFlag->isChecked()
            && Ui(form).crashFlag->isChecked());
    QVERIFY(!Ui(form).explorerFlag->isChecked() && Ui(form).alarmOnFlag->isChecked());
    QCOMPARE(Ui(form).alarmHour->text(), QStringLiteral("07"));
    QCOMPARE(Ui(form).alarmMinute->text(), QStringLiteral("30"));
    QCOMPARE(Ui(form).dateDay->text(), QStringLiteral("24"));
    QCOMPARE(Ui(form).dateMonth->text(), QStringLiteral("12"));
    QCOMPARE(Ui(form).dateYear->text(), QStringLiteral("26"));
    QCOMPARE(Ui(form).timeHour->text(), QStringLiteral("12"));
    QCOMPARE(Ui(form).timeMinute->text(), QStringLiteral("30"));
    QVERIFY(Ui(form).timeSecond->text().toInt() < 30);  // the board's clock runs on from 12:30:00
    QVERIFY(!Ui(form).applyButton->isEnabled());
}

}  // namespace

void EndToEndTest::WholeSession_data()
{
    QTest::addColumn<QByteArray>("baud");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("throughServer");
    QTest::addColumn<QStringList>("boardOptions");
    QTest::newRow("9600 baud") << QByteArray("9600") << 1 << false << QStringList();
    QTest::newRow("1200 baud with the default delay factor")
        << QByteArray("1200") << 1 << false << QStringList();
    // The board's line shared by ser2net on loopback, reached as rfc2217://; the
    // pause covers the round trip measured on it, so the default factor serves.
    QTest::newRow("9600 baud through a network serial server")
        << QByteArray("9600") << 1 << true << QStringList();
    // Every answer of the board begins just after the pause (180 ms at 9600 baud and
    // factor 4), with most of one more to spare on a loaded machine: each still lands
    // in its own step.
    QTest::newRow("9600 baud, a board that answers after the pause")
        << QByteArray("9600") << 4 << false << QStringList{"--late", "190"};
}

void EndToEndTest::WholeSession()
{
    QFETCH(QByteArray, baud);
    QFETCH(int, delay);
    QFETCH(bool, throughServer);
    QFETCH(QStringList, boardOptions);
    TestConsole console(SettingsFile(2, baud, delay), TestConsole::Start::Later);
    const int boardPort = throughServer ? 9 : 2;
    SimulatedBoard board(console.links, boardPort, boardOptions);
    QVERIFY(board.IsValid());
    std::optional<Ser2net> server;
    if (throughServer) {
        server.emplace(board.Device());
        QVERIFY2(server->IsListening(), qPrintable(server->Log()));
        QVERIFY(WritePortAddress(console.links.Folder(), 2, server->Address()));
    }
    console.Launch();
    Form1 &form = console.Form();
    QCOMPARE(Ui(form).portField->currentText(), QStringLiteral("Comm2"));
    QCOMPARE(Ui(form).baudField->currentText(), QString::fromLatin1(baud));

    RunSession(console);

    // The line settings and delay made on the RS232 tab survive a restart.
    Ui(form).handshakingField->setEditText(QStringLiteral("Even"));
    Ui(form).delayField->setText(QStringLiteral("2"));
    console.Restart();
    Form1 &again = console.Form();
    QCOMPARE(Ui(again).portField->currentText(), QStringLiteral("Comm2"));
    QCOMPARE(again.MSComm1().CommPort(), std::int16_t(2));
    QCOMPARE(Ui(again).baudField->currentText(), QString::fromLatin1(baud));
    QCOMPARE(Ui(again).handshakingField->currentText(), QStringLiteral("Even"));
    QCOMPARE(Ui(again).delayField->text(), QStringLiteral("2"));
    QCOMPARE(again.DelayFactor(), 2);
    QCOMPARE(Ui(again).lineStatus->text(),
             QStringLiteral(" Setting Comm2  : %1,E,8,1").arg(QString::fromLatin1(baud)));
}

QTEST_MAIN(EndToEndTest)
#include "tst_end_to_end.moc"
