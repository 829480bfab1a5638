#pragma once

#include "tests/support/PtyPeer.h"

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

// A board that answers from a script: it reads the console's 8-character frames
// from the pseudo-terminal and writes the scripted reply for each (nothing for a
// frame the script does not name). Everything received is recorded in order.
class ScriptedBoard {
public:
    explicit ScriptedBoard(PtyPeer &peer);
    ~ScriptedBoard();
    ScriptedBoard(const ScriptedBoard &) = delete;
    ScriptedBoard &operator=(const ScriptedBoard &) = delete;

    // Set before start(); a reply is written as soon as its frame has come.
    void Reply(const QByteArray &frame, const QByteArray &answer);
    // Set before start(): a reply in two parts, `early` as soon as the frame has come
    // and `late` once `after` has passed since (either may be empty), as a board
    // that answers slowly or whose reply is held up on the way.
    void ReplyLate(const QByteArray &frame, const QByteArray &early, const QByteArray &late,
                   std::chrono::milliseconds after);
    // Set before start(): once this frame has come (and its reply, if any, has gone),
    // the board hangs up its end of the line and stops, as a board that is unplugged.
    void HangUpAfter(const QByteArray &frame) { m_hangUpAfter = frame; }
    void Start();
    void Stop();

    // Everything the console sent so far.
    QByteArray Received() const;

private:
    void Run();

    PtyPeer &m_peer;
    struct LatePart {
        QByteArray bytes;
        std::chrono::milliseconds after;
    };
    QHash<QByteArray, QByteArray> m_script;
    QHash<QByteArray, LatePart> m_late;
    QByteArray m_hangUpAfter;
    mutable std::mutex m_mutex;
    QByteArray m_received;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

// Scripts the answers of a board that holds one known set of settings to the nine
// read-back queries: lamp beep on, modality beep off, crash beep on, explorer off,
// alarm 07:45 on, date 21/12/24, time 08:30:15.
void ScriptKnownSettings(ScriptedBoard &board);
