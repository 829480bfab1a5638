#pragma once

#include "device/ApplyCheck.h"
#include "device/BoardSettings.h"
#include "device/Pacing.h"
#include "device/ReadBack.h"
#include "device/ReceivePoll.h"
#include "serial/PortIdentity.h"
#include "serial/SerialCodes.h"
#include "serial/SerialPort.h"

#include <QByteArrayView>
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class LineWatch;
class QTimer;

// The line as the status line tells it.
enum class LineState {
    Connected,  // open: by Connect or on demand, also when it was open already
    Disconnected,  // closed by Disconnect or by a new choice of port or line settings
    Lost,  // hung up: closed, and its device waited for
    Back,  // the lost line's device came back and the line is open again
};

// The board's sequences, as their progress and outcome are told.
enum class Sequence {
    Connect,  // open, then the greeting frame
    Reconnect,  // the same, by itself, when the lost line's own device is back
    Disconnect,  // close
    StopWaiting,  // Disconnect while a lost line is waited for: the wait ends
    OpenOnDemand,  // open when closed, nothing sent
    Command,  // the operator's text as typed, then one read
    DrivingEntry,  // open on demand, the Driving tab's frame, the pause
    Motion,  // open on demand, a motion frame, the pause
    ReadBack,  // nine queries with their pauses and reads, then the end frame
    Apply,  // eight frames with their pauses, then a read-back to check them
    LineAction,  // a modem line set, or a break held and ended, each confirmed by the line
};

// Whether Apply reads the settings back to check what the board kept.
enum class ApplyCheck { Verify, NoVerify };

// True for the sequences that pause for the board after their frames.
bool SequencePauses(Sequence sequence);

// Whether a sequence ran to its end.
enum class Ending {
    Ran,  // to its end, or to the step whose code failed
    Stopped,  // Stop asked for it: it ended between two frames
    StoppedUntold,  // the same, for one who needs no message of it (a closing window)
    Busy,  // not started: another sequence was running
};

// How a sequence ended: Ok, or the code of the step that stopped it.
struct Outcome {
    Sequence sequence = Sequence::Connect;
    SerialCode code = SerialCode::Ok;
    // The step that failed was the opening of the line.
    bool atOpen = false;
    // After an Apply whose every frame went out: the settings the board did not keep.
    std::vector<KeptDifference> notKept;
    Ending ending = Ending::Ran;
    // For a stopped sequence, and a break: the steps done before it stopped or
    // failed, of how many.
    int done = 0;
    int steps = 0;

    bool Succeeded() const { return code == SerialCode::Ok && notKept.empty() && ending == Ending::Ran; }
    bool WasStopped() const { return ending == Ending::Stopped || ending == Ending::StoppedUntold; }
};

// The board on its serial line, for the window and for vantrelo-cli alike. It owns
// the serial component MSComm1, the pacing factor, the watch over a lost line and
// the receive poll's 10 ms timer Timer1, and runs the board's sequences: each one
// that runs tells SequenceStarted, SequenceProgress after every frame and
// SequenceFinished, and returns the same outcome. The sequences run to their end
// before they return; their pauses and reply waits wait on the event loop where
// the thread runs one (so timers fire and windows repaint meanwhile), else on the
// line. While one runs, no other starts (a call to start one does nothing and
// returns Ending::Busy, untold), the receive poll takes nothing (the replies wait
// in the component's buffer) and the lost line's watch reconnects nothing. Stop
// ends it between two frames. Whoever shows the results listens to the signals.
// It owns no widget.
class BoardController : public QObject {
    Q_OBJECT
public:
    explicit BoardController(QObject *parent = nullptr);
    ~BoardController() override;

    // The one serial component, for the controller's whole life.
    SerialPort &MSComm1() { return m_line; }
    const SerialPort &MSComm1() const { return m_line; }
    bool IsOpen() const;
    // The port number and the baud rate in force.
    int Port() const;
    int BaudRate() const;
    // The port's name as the port field writes it ("Comm1"), or "port 7" past those.
    QString PortName() const;
    // The device the port reaches now; empty when none.
    QString PortDevice() const;
    // While a lost line is waited for, what it waits for in words ("the USB adapter
    // FTDI FT232R serial A12345 (was /dev/ttyUSB0)"); empty otherwise.
    QString AwaitedDevice() const;
    // Why the line was last lost: "it hung up", or the line's fault in the
    // component's words ("the server sent a malformed option").
    QString LossReason() const;

    // The pacing factor: 0 until it is set.
    std::int32_t DelayFactor() const { return m_delayFactor; }
    void SetDelayFactor(std::int32_t factor);
    // How long one pause lasts now, at the factor and the baud rate in force, with
    // the round trip of a network line.
    PauseLength PauseNow() const;

    // The line's choice. Each closes the line first and stops waiting for a lost
    // one, as any edit of the port and line fields does, and tells Disconnected.
    // A port text other than "Comm1" to "Comm4" leaves the port in force.
    void ChoosePort(const QString &portText);
    void ChoosePort(std::int16_t port);
    // A device to open past the port map (vantrelo-cli's --device).
    void ChooseDevice(const std::string &path);
    // False when the line cannot take the settings: those in force stay, and the
    // line opens no more (8015) until settings it can take are chosen.
    bool ChooseLineSettings(const std::string &settings);

    // The sequences.
    Outcome Connect();
    // Closes the line; after a loss, only stops waiting for its device.
    Outcome Disconnect();
    // Opens the line when it is closed; tells Connected either way. Sends nothing.
    Outcome EnsurePortOpen();
    // On an open line: the text exactly as typed (nothing for an empty one), then
    // one read of what already waited, told unfiltered through Received. With the
    // line closed nothing happens at all and the code is PortNotOpen.
    Outcome SendCommand(const std::string &text);
    Outcome EnterDriving();
    Outcome Drive(char letter, int speed);
    // Reads the board's settings into `settings`: every value read is there, also
    // when a later step failed, and is told through BoardSettingsRead before the
    // outcome. It never opens the line: closed, nothing happens (PortNotOpen).
    Outcome ReadBack(BoardSettings &settings);
    // Writes the settings, then (Verify) reads them back and compares: what the
    // board did not keep is in the outcome's notKept, and told through
    // BoardSettingsKept before the outcome. Settings with an unknown value or a
    // frame break send nothing (InvalidValue); with the line closed nothing
    // happens (PortNotOpen).
    Outcome Apply(const BoardSettings &settings, ApplyCheck check = ApplyCheck::Verify);
    // One pause more, as after a frame.
    void Pause();

    // The Line menu's actions on the open line, each waiting for a network server's
    // confirmation: DTR or RTS set (1 step), or a break held for `hold` and ended
    // (2 steps). With the line closed nothing happens (PortNotOpen). Stop ends the
    // wait in progress; a break that went on is ended all the same.
    Outcome SetModemLine(ModemLine line, bool up);
    Outcome SendBreak(std::chrono::milliseconds hold);

    // Whether a sequence runs now.
    bool Running() const { return m_running; }
    // Asks the running sequence to stop: the wait in progress ends, no further
    // frame goes out, and the sequence finishes stopped, telling how far it got.
    // Nothing happens while none runs.
    void Stop(Ending how = Ending::Stopped);

    // Why a sequence failed, in words: for an open, what a probe of the port finds
    // (it opens nothing); for an Apply the board did not take, what it kept; else
    // what the code says.
    QString Reason(const Outcome &outcome) const;

    // One tick of the receive poll: what waits goes out through Received, codes 0
    // to 9 dropped; a line found hung up is closed and waited for (Lost), and the
    // tick then found Nothing: nothing more comes until the line opens again.
    PollTake ReceivePoll();

    // The owner goes away: the line is closed and no longer watched, untold.
    void Release();

signals:
    void LineStateChanged(LineState state);
    // Bytes taken from the line for the log, in the order taken, with when they
    // reached the component (at least one arrival, the first at offset 0).
    void Received(QByteArrayView bytes, const std::vector<ByteArrival> &arrivals);
    void SequenceStarted(Sequence sequence);
    void SequenceProgress(Sequence sequence, int framesSent, int frames);
    void SequenceFinished(const Outcome &outcome);
    void BoardSettingsRead(const BoardSettings &settings);
    // What the board holds after an Apply it did not take whole.
    void BoardSettingsKept(const BoardSettings &kept);

private:
    // The open step of Connect and of opening on demand: refused at once while the
    // chosen settings are refused; once open, notes what it opened and stops the watch.
    SerialCode OpenLine();
    SerialCode OpenOnDemand();
    // Closes, stops watching and tells Disconnected: the start of every new choice.
    void CloseForNewChoice();
    // Opens on demand, then one frame and the pause.
    Outcome SendFrame(Sequence sequence, const std::string &frame);
    void LoseLine();
    // Opens the lost line again at `device`, where the watch found its own device,
    // and greets the board there; nothing else is sent.
    void Reconnect(const QString &device);
    // The start and end of every sequence that runs: Begin tells SequenceStarted;
    // End closes the sequence before its outcome is told, so that a reaction to
    // the outcome may start another. Busy is the outcome of one that could not begin.
    bool Begin(Sequence sequence);
    void End();
    static Outcome Busy(Sequence sequence);
    Outcome Finish(Sequence sequence, SerialCode code, bool atOpen = false);
    // A sequence stopped after `done` of `steps`.
    Outcome FinishStopped(Sequence sequence, int done, int steps);
    // Bytes for the log; without arrivals they count as arrived now.
    void Deliver(std::string_view bytes, const std::vector<ByteArrival> &arrivals = {});
    // Hands on everything that waits, as the receive poll would; then also what
    // arrives until the line has been quiet for a reply gap.
    void DeliverWaiting();
    void DeliverUntilQuiet();

    SerialPort m_line;
    std::int32_t m_delayFactor = 0;
    // The chosen line settings were refused: no open until others are chosen.
    bool m_settingsRefused = false;
    // What the line was last opened on: after a loss, only that is reconnected.
    PortIdentity m_opened;
    SerialCode m_lossFault = SerialCode::LineHungUp;
    LineWatch *m_watch = nullptr;
    QTimer *m_pollTimer = nullptr;
    bool m_running = false;
    // Set by Stop while a sequence runs: how it is to end.
    Ending m_stop = Ending::Ran;
};
