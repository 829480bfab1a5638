#pragma once

#include <QByteArray>
#include <QString>

// The board's end of a pseudo-terminal: tests open one, hand its device path to
// the console (through a comN link, see PortLinks) and read and write the bytes.
class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    bool IsValid() const { return m_master >= 0; }
    // The device path of the console's end, such as "/dev/pts/7".
    QString DevicePath() const { return m_slavePath; }
    int MasterFd() const { return m_master; }

    // Writes all bytes (blocking until they are taken).
    bool Send(const QByteArray &bytes);
    // Reads until `count` bytes have come or `timeoutMs` passed; returns what came.
    QByteArray Receive(int count, int timeoutMs = 2000);
    // Reads whatever arrives within `quietMs` of silence.
    QByteArray ReceiveAll(int quietMs = 50);
    // Waits until at least `count` of the bytes sent wait unread at the console's end
    // (the kernel moves them there on its own time), or `timeoutMs` passed. Reads
    // nothing, so the console finds them on its next look without its event loop.
    bool AwaitAtConsole(int count, int timeoutMs = 5000) const;
    // The baud rate the console set on the line (0 for a rate termios does not name).
    int BaudRate() const;

    // Closes the board's end: the console's end sees a hang-up.
    void HangUp();

private:
    int m_master = -1;
    int m_keepSlave = -1;  // held so the pty survives the console closing its end
    QString m_slavePath;
};
