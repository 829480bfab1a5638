/*
 * Makes repeatable test bytes for a serial line and gathers what a SerialPort delivers by polling
 * its Input.
 */
#include "tests/support/SerialLine.h"

#include <QElapsedTimer>

#include <chrono>
#include <thread>

QByteArray AllByteValues(qsizetype size)
{
    // The literal is split because "\x00A" would be read as a single escape; the length is given
    // because the bytes include zeros.
    QByteArray bytes("\xFF\x00"
                     "A\xFF\xFF\x00\x00\xFF",
                     8);
    // A fixed seed gives the same bytes on each run. The high bits are used, as the low bits of
    // such a generator repeat after short periods.
    quint32 state = 12345;
    while (bytes.size() < size) {
        state = state * 1103515245u + 12345u;
        bytes.append(char(state >> 23));
    }
    bytes.truncate(size);
    return bytes;
}

QByteArray CollectInput(SerialPort &port, qsizetype count, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    std::string piece;
    while (got.size() < count && clock.elapsed() < timeoutMs) {
        if (port.Input(piece) != SerialCode::Ok)
            break;
        if (piece.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        got.append(piece.data(), qsizetype(piece.size()));
    }
    return got;
}
