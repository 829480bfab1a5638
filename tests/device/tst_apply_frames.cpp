#include "device/ApplyFrames.h"
#include "device/Pacing.h"
#include "serial/SerialPort.h"
#include "tests/support/PauseBounds.h"
#include "tests/support/ScriptedBoard.h"
#include "tests/support/SerialLine.h"

#include <QTest>

#include <chrono>

using enum SerialCode;

namespace {

QByteArrayList AsList(const std::vector<std::string> &frames)
{
    QByteArrayList out;
    for (const std::string &frame : frames)
        out << QByteArray::fromStdString(frame);
    return out;
}

const BoardSettings EverySettingOn{true, true, true, true, "07", "30", true, "01",
                                   "02", "07", "12", "30", "00", 0,    {},   {}};

}  // namespace

Q_DECLARE_METATYPE(BoardSettings)

// Writing the settings to the board: the exact frames for a set of values, and how
// they go out on a pseudo-terminal line.
class ApplyFramesTest : public QObject {
    Q_OBJECT
private slots:
    void Frames_data();
    void Frames();
    void WritesEachFrameThenPauses();
    void StopsAtTheFirstFailingWrite();
    void ClosedPortWritesNothing();
};

void ApplyFramesTest::Frames_data()
{
    QTest::addColumn<BoardSettings>("settings");
    QTest::addColumn<QByteArrayList>("frames");

    QTest::newRow("every setting on, two digits each")
        << EverySettingOn << QByteArrayList{"E0050010", "E0051010", "E0052010", "E0053010",
                                            "W0730001", "D0102070", "T1230000", "E0001AA0"};
    QTest::newRow("nothing ticked, every field empty")
        << BoardSettings{}
        << QByteArrayList{"E0050000", "E0051000", "E0052000", "E0053000", "W000", "D0", "T0", "E0001AA0"};
    QTest::newRow("one flag on: each flag has its own address")
        << BoardSettings{false, false, true, false, "06", "15", false, "31",
                         "12",  "99",  "23", "59",  "59", 0,    {},    {}}
        << QByteArrayList{"E0050000", "E0051000", "E0052010", "E0053000",
                          "W0615000", "D3112990", "T2359590", "E0001AA0"};
    QTest::newRow("explorer alone goes last of the flags")
        << BoardSettings{false, false, false, true, "", "", false, "", "", "", "", "", "", 0, {}, {}}
        << QByteArrayList{"E0050000", "E0051000", "E0052000", "E0053010", "W000", "D0", "T0", "E0001AA0"};
    QTest::newRow("spaces trimmed, single digits padded, alarm off")
        << BoardSettings{true,  false, false, false, " 7 ", "30", false, "  1",
                         "2  ", "07",  "1 ",  "30",  "00",  0,    {},    {}}
        << QByteArrayList{"E0050010", "E0051000", "E0052000", "E0053000",
                          "W0730000", "D0102070", "T0130000", "E0001AA0"};
    // Texts the field check refuses are never written; built, they show why.
    QTest::newRow("refused texts: a tab kept, longer values whole")
        << BoardSettings{false, false, false, false, "123", "4", true, "2024",
                         "1",   "",    "1\t", "",    "999", 0,   {},   {}}
        << QByteArrayList{"E0050000",  "E0051000", "E0052000", "E0053000",
                          "W12304001", "D2024010", "T1\t9990", "E0001AA0"};
}

void ApplyFramesTest::Frames()
{
    QFETCH(BoardSettings, settings);
    QFETCH(QByteArrayList, frames);
    QCOMPARE(AsList(ApplyFrames(settings)), frames);
}

// Each frame goes out whole, in order, followed by the pause: eight pauses, and not
// far more (at factor 2, pauses at a slower line's unit would be).
void ApplyFramesTest::WritesEachFrameThenPauses()
{
    SerialLine line;
    QCOMPARE(line.port.SetSettings("115200,n,8,1"), Ok);
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    const QByteArray expected = AsList(ApplyFrames(EverySettingOn)).join();

    SerialCode written = Ok;
    const auto took = Timed([&] { written = WriteBoardSettings(line.port, 2, EverySettingOn); });

    QCOMPARE(written, Ok);
    const QString missed = PauseMissesItsRule(took, 8 * 2 * PacingUnit(115200));
    QVERIFY2(missed.isEmpty(), qPrintable(missed));
    QCOMPARE(line.peer.Receive(int(expected.size())), expected);
    QCOMPARE(line.peer.ReceiveAll(), QByteArray());
}

// The board goes away after the second frame: the third write fails and nothing
// after it is tried.
void ApplyFramesTest::StopsAtTheFirstFailingWrite()
{
    SerialLine line;
    QCOMPARE(line.port.SetSettings("115200,n,8,1"), Ok);
    QCOMPARE(line.port.SetPortOpen(true), Ok);
    ScriptedBoard board(line.peer);
    board.HangUpAfter("E0051010");
    board.Start();

    // A pause long enough for the board to hang up before the third frame.
    QCOMPARE(WriteBoardSettings(line.port, 3, EverySettingOn), LineHungUp);

    QCOMPARE(board.Received(), QByteArray("E0050010E0051010"));
}

void ApplyFramesTest::ClosedPortWritesNothing()
{
    SerialLine line;
    QCOMPARE(WriteBoardSettings(line.port, 1, EverySettingOn), PortNotOpen);
    QCOMPARE(line.peer.ReceiveAll(), QByteArray());
}

QTEST_APPLESS_MAIN(ApplyFramesTest)
#include "tst_apply_frames.moc"
