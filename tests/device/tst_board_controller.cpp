/*
 * Runs a BoardController against a pseudo-terminal that plays the board and compares two records:
 * the bytes that reach the terminal and a log of the controller's signals. ControlledBoard links
 * the terminal as com1 and turns the signals into lines of text; Told() hands the lines over and
 * empties the log, so a test can check one step at a time. The first tests cover sequences on an
 * open, closed or refused line. The later ones hang the line up and let the event loop run until
 * the line watch reconnects, or has looked without doing so.
 */
#include "device/BoardController.h"
#include "device/LineWatch.h"
#include "tests/support/OpenWatch.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using enum SerialCode;

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// Sequence grows; the empty string after it is met only by a value outside the enumerators.
QString Name(Sequence sequence)
{
    switch (sequence) {
        case Sequence::Connect: return QStringLiteral("Connect");
        case Sequence::Reconnect: return QStringLiteral("Reconnect");
        case Sequence::Disconnect: return QStringLiteral("Disconnect");
        case Sequence::StopWaiting: return QStringLiteral("StopWaiting");
        case Sequence::OpenOnDemand: return QStringLiteral("OpenOnDemand");
        case Sequence::Command: return QStringLiteral("Command");
        case Sequence::DrivingEntry: return QStringLiteral("DrivingEntry");
        case Sequence::Motion: return QStringLiteral("Motion");
        case Sequence::ReadBack: return QStringLiteral("ReadBack");
        case Sequence::Apply: return QStringLiteral("Apply");
        case Sequence::LineAction: return QStringLiteral("LineAction");
    }
    return {};
}

QString Name(LineState state)
{
    switch (state) {
        case LineState::Connected: return QStringLiteral("Connected");
        case LineState::Disconnected: return QStringLiteral("Disconnected");
        case LineState::Lost: return QStringLiteral("Lost");
        case LineState::Back: return QStringLiteral("Back");
    }
    return {};
}

// The controller on a pseudo-terminal board linked as com1, with everything it
// tells written down in order, one line each.
struct ControlledBoard {
    PortLinks links;
    PtyPeer board;
    BoardController controller;
    QStringList told;
    QByteArray received;

    ControlledBoard()
    {
        // The constructor chooses no port; a test that chooses none either counts on the
        // controller starting at number 1, the one linked here.
        links.Link(1, board.DevicePath());
        controller.ChooseLineSettings("115200,N,8,1");
        QObject::connect(&controller, &BoardController::LineStateChanged,
                         [this](LineState state) { told << QStringLiteral("line ") + Name(state); });
        QObject::connect(&controller, &BoardController::SequenceStarted,
                         [this](Sequence s) { told << QStringLiteral("started ") + Name(s); });
        QObject::connect(&controller, &BoardController::SequenceProgress,
                         [this](Sequence s, int sent, int all) {
                             told << QStringLiteral("sent %1 %2/%3").arg(Name(s)).arg(sent).arg(all);
                         });
        QObject::connect(&controller, &BoardController::SequenceFinished, [this](const Outcome &o) {
            told << QStringLiteral("finished %1 %2%3")
                        .arg(Name(o.sequence))
                        .arg(SerialCodeNumber(o.code))
                        .arg(o.atOpen ? QStringLiteral(" at open") : QString());
        });
        // The view does not own its bytes, so they are copied here; appending also joins a text
        // that arrives in several pieces.
        QObject::connect(&controller, &BoardController::Received,
                         [this](QByteArrayView bytes) { received += bytes; });
        told.clear();
    }

    // What it told since the last look.
    QStringList Told() { return std::exchange(told, {}); }

    // Connected, then the board hangs up: the line is lost and watched.
    bool ConnectAndLose()
    {
        // Taking the greeting off the terminal leaves only later bytes for the caller to find.
        if (!controller.Connect().Succeeded() || board.Receive(8) != "X0000000")
            return false;
        told.clear();
        board.HangUp();
        // The wait reads told directly because Told() would empty the log at each try. Once it has
        // matched, Told() is called to clear that line, and its result cannot be empty.
        return QTest::qWaitFor([this] { return told == QStringList{"line Lost"}; }) && !Told().isEmpty();
    }

    // Two looks of the line watch from now, so that what it would take it has seen;
    // sooner when it tells something meanwhile.
    bool TwoLooks()
    {
        QSignalSpy looks(controller.findChild<LineWatch *>(QStringLiteral("LineWatch")), &LineWatch::Looked);
        // A true result does not mean silence, since a told line ends the wait too; callers
        // compare Told() afterwards.
        return QTest::qWaitFor([&] { return looks.count() >= 2 || !told.isEmpty(); }, 5000);
    }
};

const QStringList Reconnected{"started Reconnect", "line Back", "sent Reconnect 1/1", "finished Reconnect 0"};

// Progress("Apply", 2) gives "sent Apply 1/2" and "sent Apply 2/2".
QStringList Progress(const QString &sequence, int frames)
{
    QStringList lines;
    for (int i = 1; i <= frames; ++i)
        lines << QStringLiteral("sent %1 %2/%3").arg(sequence).arg(i).arg(frames);
    return lines;
}

}  // namespace

// The board's sequences as the window and vantrelo-cli run them, without a window:
// what goes out on the line and what the controller tells on the way.
class BoardControllerTest : public QObject {
    Q_OBJECT
private slots:
    void ConnectGreetsAndDisconnectCloses();
    void SequencesTellEachFrame_data();
    void SequencesTellEachFrame();
    void ClosedLineTakesNoSequence_data();
    void ClosedLineTakesNoSequence();
    void RefusedSettingsKeepTheLineShut();
    void OpenFailureSaysWhatThePortReaches();
    void LostLineIsWaitedForUntilItIsBack();
    void LostAdapterIsReconnectedOnlyAsItself_data();
    void LostAdapterIsReconnectedOnlyAsItself();
    void NamedEntryIsReconnectedWhenItsTargetIsBack();
};

void BoardControllerTest::ConnectGreetsAndDisconnectCloses()
{
    ControlledBoard b;
    QVERIFY(b.controller.Connect().Succeeded());
    QCOMPARE(b.Told(),
             (QStringList{"started Connect", "line Connected", "sent Connect 1/1", "finished Connect 0"}));
    QCOMPARE(b.board.Receive(8), QByteArray("X0000000"));

    // Open already: found out by the open, nothing sent, the line state untold.
    const Outcome again = b.controller.Connect();
    QCOMPARE(again.code, PortAlreadyOpen);
    QVERIFY(again.atOpen);
    QCOMPARE(b.Told(), (QStringList{"started Connect", "finished Connect 8005 at open"}));

    QVERIFY(b.controller.Disconnect().Succeeded());
    QCOMPARE(b.Told(), (QStringList{"started Disconnect", "line Disconnected", "finished Disconnect 0"}));
    // A second Disconnect still tells its start and end, but no line state, as nothing changed.
    QCOMPARE(b.controller.Disconnect().code, PortAlreadyClosed);
    QCOMPARE(b.Told(), (QStringList{"started Disconnect", "finished Disconnect 8012"}));
    // The greeting was read above, so an empty terminal shows that neither the second Connect nor
    // the disconnects sent a byte.
    QCOMPARE(b.board.ReceiveAll(), QByteArray());
}

// A frame is eight characters, and the test gets the number of frames from the length: the
// read-back's 80 bytes are 10 frames, the checked Apply's 144 are 18.
void BoardControllerTest::SequencesTellEachFrame_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QByteArray>("frames");

    QTest::newRow("the Driving tab's frame") << "DrivingEntry" << QByteArray("M6000000");
    QTest::newRow("a motion frame") << "Motion" << QByteArray("F5000000");
    QTest::newRow("read-back: nine queries and the end frame")
        << "ReadBack"
        << QByteArray("C0050000C0051000C0052000C0053000C0100000C0101000C0102000d0000000t0000000C0071000");
    QTest::newRow("apply unchecked: eight frames")
        << "ApplyUnchecked"
        << QByteArray("E0050010E0051000E0052000E0053000W0730001D0102070T1230000"
                      "E0001AA0");
    QTest::newRow("apply: eight frames, then the read-back that checks them")
        << "Apply"
        << QByteArray("E0050010E0051000E0052000E0053000W0730001D0102070T1230000E0001AA0"
                      "C0050000C0051000C0052000C0053000C0100000C0101000C0102000d0000000t0000000C0071000");
}

void BoardControllerTest::SequencesTellEachFrame()
{
    QFETCH(QString, sequence);
    QFETCH(QByteArray, frames);

    ControlledBoard b;
    b.controller.SetDelayFactor(1);
    // The Driving tab's frames open the line themselves; the others need it open.
    const bool opensOnDemand
        = sequence == QLatin1String("DrivingEntry") || sequence == QLatin1String("Motion");
    if (!opensOnDemand) {
        // EnsurePortOpen sends no greeting, so the first bytes on the terminal belong to the
        // sequence under test.
        QVERIFY(b.controller.EnsurePortOpen().Succeeded());
        QCOMPARE(b.Told(),
                 (QStringList{"started OpenOnDemand", "line Connected", "finished OpenOnDemand 0"}));
    }
    // These values make the frames of the Apply rows: the lamp beep gives E0050010, the alarm
    // W0730001, the date D0102070 and the time T1230000.
    BoardSettings settings;
    settings.lampBeep = settings.alarmOn = true;
    settings.alarmHours = QStringLiteral("07");
    settings.alarmMinutes = QStringLiteral("30");
    settings.day = QStringLiteral("01");
    settings.month = QStringLiteral("02");
    settings.year = QStringLiteral("07");
    settings.hours = QStringLiteral("12");
    settings.minutes = QStringLiteral("30");
    settings.seconds = QStringLiteral("00");
    QList<BoardSettings> read;
    QObject::connect(&b.controller, &BoardController::BoardSettingsRead,
                     [&read](const BoardSettings &s) { read << s; });

    Outcome outcome;
    if (sequence == QLatin1String("DrivingEntry"))
        outcome = b.controller.EnterDriving();
    else if (sequence == QLatin1String("Motion"))
        outcome = b.controller.Drive('F', 5);
    else if (sequence == QLatin1String("ReadBack"))
        outcome = b.controller.ReadBack(settings);
    else if (sequence == QLatin1String("ApplyUnchecked"))
        outcome = b.controller.Apply(settings, ApplyCheck::NoVerify);
    else
        outcome = b.controller.Apply(settings);

    const bool checked = sequence == QLatin1String("Apply");
    // The code speaks for the line alone: an Apply whose frames all went out ends with Ok, and the
    // lacking confirmation shows in notKept and Succeeded().
    QCOMPARE(outcome.code, Ok);
    QCOMPARE(b.board.Receive(int(frames.size())), frames);
    // "ApplyUnchecked" is a row name of this test only; cutting the 9 letters of "Unchecked"
    // leaves "Apply", the name the controller tells.
    const QString told
        = checked ? QStringLiteral("Apply") : sequence.chopped(sequence.endsWith("Unchecked") ? 9 : 0);
    QStringList expected{QStringLiteral("started ") + told};
    if (opensOnDemand)
        expected << QStringLiteral("line Connected");
    // The checking read-back is counted as part of Apply, so that row runs from "sent Apply 1/18"
    // to "sent Apply 18/18".
    expected << Progress(told, int(frames.size() / 8)) << QStringLiteral("finished %1 0").arg(told);
    QCOMPARE(b.Told(), expected);
    // The board said nothing: a read-back tells every value unknown, and an
    // Apply it never confirmed is no success, for every setting.
    QCOMPARE(read.size(), sequence == QLatin1String("ReadBack") ? 1 : 0);
    if (!read.isEmpty()) {
        // One bit per field, all set: with three fields it would be 7.
        QCOMPARE(read.first().unknown, std::uint16_t((1u << SettingFieldCount) - 1));
        // Unanswered values come back empty; the "07" and "01" of the settings passed in are not
        // handed back as if read.
        QCOMPARE(read.first().alarmHours + read.first().day, QString());
    }
    QCOMPARE(outcome.Succeeded(), !checked);
    if (checked) {
        QCOMPARE(outcome.notKept.size(), std::size(AllSettingGroups));
        QVERIFY(!outcome.notKept.front().answered);
        QVERIFY(b.controller.Reason(outcome).startsWith(
            QStringLiteral("no answer from the board for the lamp beep; no answer from the board for ")));
    }
}

void BoardControllerTest::ClosedLineTakesNoSequence_data()
{
    QTest::addColumn<QString>("sequence");
    QTest::newRow("a typed command") << "Command";
    QTest::newRow("read-back") << "ReadBack";
    QTest::newRow("apply") << "Apply";
}

// A refused sequence returns its code but tells neither a start nor an end, so a listener hears
// nothing of it; these sequences also do not open the line themselves, as the Driving tab's do.
void BoardControllerTest::ClosedLineTakesNoSequence()
{
    QFETCH(QString, sequence);

    ControlledBoard b;
    BoardSettings settings;
    const Outcome outcome = sequence == QLatin1String("Command")    ? b.controller.SendCommand("status")
                            : sequence == QLatin1String("ReadBack") ? b.controller.ReadBack(settings)
                                                                    : b.controller.Apply(settings);
    QCOMPARE(outcome.code, PortNotOpen);
    QCOMPARE(b.Told(), QStringList());
    QVERIFY(!b.controller.IsOpen());
    QCOMPARE(b.board.ReceiveAll(), QByteArray());
}

void BoardControllerTest::RefusedSettingsKeepTheLineShut()
{
    ControlledBoard b;
    QVERIFY(!b.controller.ChooseLineSettings("fast,N,8,1"));
    QCOMPARE(b.Told(), QStringList{"line Disconnected"});
    // Neither Connect nor a motion button tries the line until the settings change.
    QCOMPARE(b.controller.Connect().code, SettingsRefused);
    // Drive opens a closed line by itself, so it has to meet the same refusal as Connect.
    QCOMPARE(b.controller.Drive('F', 5).code, SettingsRefused);
    QVERIFY(!b.controller.IsOpen());
    QCOMPARE(b.board.ReceiveAll(), QByteArray());

    QVERIFY(b.controller.ChooseLineSettings("9600,N,8,1"));
    QVERIFY(b.controller.Connect().Succeeded());
    QCOMPARE(b.board.Receive(8), QByteArray("X0000000"));
    // The terminal's own rate proves that the new settings reached the device, not the 115200
    // chosen by ControlledBoard.
    QCOMPARE(b.board.BaudRate(), 9600);
}

void BoardControllerTest::OpenFailureSaysWhatThePortReaches()
{
    ControlledBoard b;
    b.controller.ChoosePort(QStringLiteral("Comm3"));  // linked to a device that is missing
    const Outcome outcome = b.controller.EnsurePortOpen();
    QVERIFY(!outcome.Succeeded());
    QVERIFY(outcome.atOpen);
    QCOMPARE(b.controller.PortName(), QStringLiteral("Comm3"));
    QVERIFY2(b.controller.Reason(outcome).contains(QStringLiteral("no device")),
             qPrintable(b.controller.Reason(outcome)));

    // Past the port map, the reason names the device.
    b.controller.ChoosePort(std::int16_t(7));
    QCOMPARE(b.controller.PortName(), QStringLiteral("port 7"));
    b.controller.ChooseDevice("/dev/no-such-line");
    // The device path takes the place of the number chosen before, so the reason has to name the
    // path.
    const QString reason = b.controller.Reason(b.controller.EnsurePortOpen());
    QVERIFY2(reason.contains(QStringLiteral("/dev/no-such-line")), qPrintable(reason));
}

void BoardControllerTest::LostLineIsWaitedForUntilItIsBack()
{
    ControlledBoard b;
    QVERIFY(b.controller.findChild<QTimer *>(QStringLiteral("Timer1")));
    QVERIFY(b.controller.Connect().Succeeded());
    QCOMPARE(b.board.Receive(8), QByteArray("X0000000"));
    b.Told();
    QVERIFY(b.board.Send("last words"));
    QTRY_COMPARE(b.received, QByteArray("last words"));

    b.board.HangUp();
    // The log is compared in place, as the macro evaluates its argument repeatedly and Told()
    // would empty it. "line Lost" thus stays the first entry, which the slice further down skips.
    QTRY_COMPARE(b.told, QStringList{"line Lost"});
    QVERIFY(!b.controller.IsOpen());

    // The device comes back under the same link: the line opens and greets it. Looks
    // at the old device before that may have failed, untold but for their outcome.
    PtyPeer back;
    QVERIFY(b.links.Link(1, back.DevicePath()));
    QTRY_VERIFY_WITH_TIMEOUT(b.told.contains(QStringLiteral("finished Reconnect 0")), 4000);
    QCOMPARE(back.Receive(8), QByteArray("X0000000"));
    QCOMPARE(b.told.mid(b.told.size() - 4), Reconnected);
    // The slice leaves out "line Lost" at the front and the four lines of the success at the end:
    // with 9 lines it covers 4, two failed attempts; with 5 it is empty.
    for (const QString &line : b.told.mid(1, b.told.size() - 5))
        QVERIFY2(line == QLatin1String("started Reconnect") || line.endsWith(QLatin1String(" at open")),
                 qPrintable(line));
    QVERIFY(b.controller.IsOpen());
}

void BoardControllerTest::LostAdapterIsReconnectedOnlyAsItself_data()
{
    QTest::addColumn<QString>("other");  // the other port, at the number once the adapter is gone
    QTest::addColumn<bool>("otherFirst");  // on the machine from the start, behind the adapter

    QTest::newRow("the built-in port behind it takes the number") << "ttyS0 type=4" << true;
    QTest::newRow("another adapter plugged in takes the number") << "ttyUSB0 usb=1-3 serial=B2" << false;
}

// Comm1 by the machine's numbering is a USB adapter: once it is gone, the number
// reaches another port, which is never opened nor sent a byte; the adapter is
// reconnected where it comes back, under whatever number.
void BoardControllerTest::LostAdapterIsReconnectedOnlyAsItself()
{
    QFETCH(QString, other);
    QFETCH(bool, otherFirst);

    ControlledBoard b;
    FakeMachine &machine = b.links.machine;
    PtyPeer otherPort;
    const QString otherName = other.section(QLatin1Char(' '), 0, 0);
    // Without the com1 link the number 1 follows the machine's own numbering, which this test is
    // about.
    QVERIFY(b.links.Unlink(1));
    QVERIFY(machine.AddTtys({"ttyUSB0 usb=1-2 serial=A12345"}));
    QVERIFY(machine.AddNode(QStringLiteral("ttyUSB0"), b.board.DevicePath()));
    if (otherFirst)
        QVERIFY(machine.AddTtys({other}) && machine.AddNode(otherName, otherPort.DevicePath()));
    QVERIFY(b.ConnectAndLose());
    // The lost device is known by its adapter and serial number; the node it had is given only as
    // where it was.
    QCOMPARE(b.controller.AwaitedDevice(),
             QStringLiteral("the USB adapter FTDI FT232R USB UART serial A12345 (was %1/ttyUSB0)")
                 .arg(machine.DevFolder()));

    // The watch starts before the adapter goes, so no open of the other port after the number
    // moves to it can be missed.
    OpenWatch opens(QFileInfo(otherPort.DevicePath()).path());
    QVERIFY(opens.IsValid());
    QVERIFY(machine.RemoveTty(QStringLiteral("ttyUSB0")));
    // The second adapter takes the same name ttyUSB0, so it can be added only after the first is
    // removed.
    if (!otherFirst)
        QVERIFY(machine.AddTtys({other}) && machine.AddNode(otherName, otherPort.DevicePath()));
    // Makes sure the number now leads to the other port; without this the silence below would
    // prove nothing.
    QCOMPARE(b.controller.PortDevice(), machine.DevFolder() + QLatin1Char('/') + otherName);
    QVERIFY(b.TwoLooks());
    QCOMPARE(b.Told(), QStringList());
    QVERIFY(!b.controller.IsOpen());

    PtyPeer back;
    // Same serial and USB place under a new name, so the old name is no help in finding it.
    QVERIFY(machine.AddTtys({"ttyUSB1 usb=1-2 serial=A12345"}));
    QVERIFY(machine.AddNode(QStringLiteral("ttyUSB1"), back.DevicePath()));
    QTRY_VERIFY_WITH_TIMEOUT(b.told.contains(QStringLiteral("finished Reconnect 0")), 4000);
    QCOMPARE(b.Told(), Reconnected);
    QCOMPARE(back.Receive(8), QByteArray("X0000000"));
    QCOMPARE(b.controller.Port(), 1);
    QVERIFY(b.controller.IsOpen());
    QCOMPARE(otherPort.ReceiveAll(), QByteArray());
    // An open that sends nothing leaves no bytes, so the opens are checked apart from the empty
    // terminal.
    QVERIFY2(!opens.Opened().contains(QFileInfo(otherPort.DevicePath()).fileName()),
             "the other port was opened");
}

// Comm1 is a link to the adapter's by-id link: it goes with the adapter and comes
// back with it, pointing at another tty; the machine's own first port is not taken
// meanwhile.
void BoardControllerTest::NamedEntryIsReconnectedWhenItsTargetIsBack()
{
    ControlledBoard b;
    FakeMachine &machine = b.links.machine;
    PtyPeer builtIn;
    QVERIFY(machine.AddTtys({"ttyS0 type=4"})
            && machine.AddNode(QStringLiteral("ttyS0"), builtIn.DevicePath()));
    const QString byIdName = QStringLiteral("serial/by-id/usb-FTDI_FT232R_A12345-if00-port0");
    const QString byId = machine.DevFolder() + QLatin1Char('/') + byIdName;
    QVERIFY(machine.AddNode(byIdName, b.board.DevicePath()));
    // Two links in a row: com1 leads to the by-id name, and that to the terminal.
    QVERIFY(b.links.Link(1, byId));
    QVERIFY(b.ConnectAndLose());
    QCOMPARE(b.controller.AwaitedDevice(), byId + QStringLiteral(" (the link com1)"));

    // Only the by-id name goes; com1 stays and points at nothing.
    QVERIFY(QFile::remove(byId));
    QVERIFY(b.TwoLooks());
    QCOMPARE(b.Told(), QStringList());

    PtyPeer back;
    // com1 is not linked anew: bringing back the by-id name is enough for the reconnect.
    QVERIFY(machine.AddNode(byIdName, back.DevicePath()));
    QTRY_VERIFY_WITH_TIMEOUT(b.told.contains(QStringLiteral("finished Reconnect 0")), 4000);
    QCOMPARE(b.Told(), Reconnected);
    QCOMPARE(back.Receive(8), QByteArray("X0000000"));
    QCOMPARE(builtIn.ReceiveAll(), QByteArray());
}

// This main sets up a QCoreApplication, whose event loop the timers and the waits of these tests
// need.
QTEST_GUILESS_MAIN(BoardControllerTest)
#include "tst_board_controller.moc"
