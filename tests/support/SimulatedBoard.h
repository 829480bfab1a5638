#pragma once

#include "tests/support/PortLinks.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// The console's end of a simulated board's line, opened by its device raw at 115200
// baud, as a console opens it; -1 when it cannot be opened.
int OpenBoardLine(const QString &device);
// Reads from the line until a line end has come or `timeoutMs` passed; returns what came.
QByteArray ReadBoardLine(int fd, int timeoutMs = 2000);

// The device the board names on its first line of output ("vantrelo-board:
// /dev/pts/N"); empty when no such line came within `timeoutMs`.
QString AnnouncedDevice(QProcess &board, int timeoutMs = 5000);

// The board's reply faults as its extra arguments, for a frame or the frames that
// begin with `frame`; joined with + for several, e.g.
// SimulatedBoard(links, 1, BoardFault::Split("d0000000", 300) + BoardFault::Drop("C005")).
namespace BoardFault {
// The reply's first half at once, the rest `ms` after it.
QStringList Split(const QString &frame, int ms);
// The whole reply `ms` later than usual.
QStringList BeginLate(const QString &frame, int ms);
// No reply (the frame still takes effect).
QStringList Drop(const QString &frame);
// The reply with every letter and digit as 'x'.
QStringList Garble(const QString &frame);
}  // namespace BoardFault

// The simulated board as its own process, linked as comN in the test's port map.
class SimulatedBoard {
public:
    SimulatedBoard(PortLinks &links, int port, const QStringList &extraArguments = {});
    ~SimulatedBoard();
    SimulatedBoard(const SimulatedBoard &) = delete;
    SimulatedBoard &operator=(const SimulatedBoard &) = delete;

    // Whether it announced its device and made its link.
    bool IsValid() const { return !m_device.isEmpty(); }
    QString Device() const { return m_device; }

    // Writes each frame on the board's line as a console would, at 115200 baud,
    // and returns what the board answered to each (up to its line end).
    QList<QByteArray> Talk(const QList<QByteArray> &frames) const;

private:
    QProcess m_process;
    QString m_device;
};
