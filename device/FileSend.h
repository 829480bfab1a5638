#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>

class BoardController;

// A piece goes out every FilePieceInterval.
inline constexpr std::chrono::milliseconds FilePieceInterval{20};

// How many bytes one piece holds at `baud`: what the line carries in one interval
// even at 12 bits a character (7 data bits, parity and 2 stop bits round up to it),
// at least one, so that the kernel's send buffer never fills and a write never waits.
int FilePieceSize(int baud);

// Sends a file's bytes to the board a piece at a time from the event loop, at the
// line's pace, so that the window stays usable and the receive poll keeps showing
// what the board sends meanwhile. A piece goes only when the line has room for it
// now, never waiting for some; a line that has had none for the write time-out
// ends the sending as a write that timed out does. Cancel, and the line closing,
// stop it between two pieces: what went out stays sent, nothing more follows.
class FileSender : public QObject {
    Q_OBJECT
public:
    explicit FileSender(BoardController &controller, QObject *parent = nullptr);
    ~FileSender() override;

    // Starts on an open line; false, with "Could not send FILE (reason)" in *error,
    // when the line is closed, a file is being sent, or the file cannot be opened.
    bool Start(const QString &path, QString *error);
    bool IsSending() const { return m_timer.isActive(); }
    void Cancel();

signals:
    void Progress(qint64 sent, qint64 total);
    // `error` names the file and the reason when it failed; `completed` is false for
    // a failure and for a cancel (the line closing is one).
    void Finished(bool completed, const QString &error);

private:
    void SendPiece();
    void Stop(bool completed, const QString &error);
    QString Failure(const QString &verb, const QString &reason) const;

    BoardController &m_controller;
    QFile m_file;
    QTimer m_timer;
    qint64 m_sent = 0;
    qint64 m_total = 0;
    // Since when the line has taken no piece it could have taken.
    std::chrono::steady_clock::time_point m_lastOut;
};
