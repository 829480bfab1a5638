#include "device/BoardController.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"

#include <QTest>
#include <QTimer>

using enum SerialCode;

namespace {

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
        QObject::connect(&controller, &BoardController::Received,
                         [this](QByteArrayView bytes) { received += bytes; });
        told.clear();
    }

    // What it told since the last look.
    QStringList Told() { return std::exchange(told, {}); }
};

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
    QCOMPARE(b.controller.Disconnect().code, PortAlreadyClosed);
    QCOMPARE(b.Told(), (QStringList{"started Disconnect", "finished Disconnect 8012"}));
    QCOMPARE(b.board.ReceiveAll(), QByteArray());
}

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
        QVERIFY(b.controller.EnsurePortOpen().Succeeded());
        QCOMPARE(b.Told(),
                 (QStringList{"started OpenOnDemand", "line Connected", "finished OpenOnDemand 0"}));
    }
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
    QCOMPARE(outcome.code, Ok);
    QCOMPARE(b.board.Receive(int(frames.size())), frames);
    const QString told
        = checked ? QStringLiteral("Apply") : sequence.chopped(sequence.endsWith("Unchecked") ? 9 : 0);
    QStringList expected{QStringLiteral("started ") + told};
    if (opensOnDemand)
        expected << QStringLiteral("line Connected");
    expected << Progress(told, int(frames.size() / 8)) << QStringLiteral("finished %1 0").arg(told);
    QCOMPARE(b.Told(), expected);
    // The board said nothing: a read-back tells every value unknown, and an
    // Apply it never confirmed is no success, for every setting.
    QCOMPARE(read.size(), sequence == QLatin1String("ReadBack") ? 1 : 0);
    if (!read.isEmpty()) {
        QCOMPARE(read.first().unknown, std::uint16_t((1u << SettingFieldCount) - 1));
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
    QCOMPARE(b.controller.Drive('F', 5).code, SettingsRefused);
    QVERIFY(!b.controller.IsOpen());
    QCOMPARE(b.board.ReceiveAll(), QByteArray());

    QVERIFY(b.controller.ChooseLineSettings("9600,N,8,1"));
    QVERIFY(b.controller.Connect().Succeeded());
    QCOMPARE(b.board.Receive(8), QByteArray("X0000000"));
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
    QTRY_COMPARE(b.told, QStringList{"line Lost"});
    QVERIFY(!b.controller.IsOpen());

    // The device comes back under the same link: the line opens and greets it. Looks
    // at the old device before that may have failed, untold but for their outcome.
    PtyPeer back;
    QVERIFY(b.links.Link(1, back.DevicePath()));
    QTRY_VERIFY_WITH_TIMEOUT(b.told.contains(QStringLiteral("finished Reconnect 0")), 4000);
    QCOMPARE(back.Receive(8), QByteArray("X0000000"));
    QCOMPARE(b.told.mid(b.told.size() - 4),
             (QStringList{"started Reconnect", "line Back", "sent Reconnect 1/1", "finished Reconnect 0"}));
    for (const QString &line : b.told.mid(1, b.told.size() - 5))
        QVERIFY2(line == QLatin1String("started Reconnect") || line.endsWith(QLatin1String(" at open")),
                 qPrintable(line));
    QVERIFY(b.controller.IsOpen());
}

QTEST_GUILESS_MAIN(BoardControllerTest)
#include "tst_board_controller.moc"
