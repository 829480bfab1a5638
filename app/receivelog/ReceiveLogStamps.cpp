#include "app/receivelog/ReceiveLogStamps.h"

#include "serial/SerialPort.h"

#include <algorithm>
#include <iterator>
#include <limits>

void ReceiveLogStamps::Appended(const ReceiveLogStore &store, qint64 now)
{
    Appended(store, store.Size(), {{0, now}});
}

void ReceiveLogStamps::Appended(const ReceiveLogStore &store, qint64 appendedAt,
                                const std::vector<ByteArrival> &arrivals)
{
    if (arrivals.empty())
        return;
    auto arrival = arrivals.begin();
    // A line counts as arrived once a byte at or after its start is in the store;
    // an empty last line (just after a line end) waits for the next append.
    for (qint64 line = m_offsets.size(); line < store.LineCount() && store.LineStart(line) < store.Size();
         ++line) {
        // The arrival of the line's first byte: the last that begins at or before it.
        const qint64 first = std::max<qint64>(0, store.LineStart(line) - appendedAt);
        while (std::next(arrival) != arrivals.end() && qint64(std::next(arrival)->offset) <= first)
            ++arrival;
        const qint64 now = arrival->msSinceEpoch;
        const qint64 base = m_eras.empty() ? now : m_eras.back().base;
        if (m_eras.empty() || now < base || now - base > std::numeric_limits<quint32>::max())
            m_eras.push_back({line, now});
        m_offsets.push_back(quint32(now - m_eras.back().base));
    }
}

void ReceiveLogStamps::Clear()
{
    m_offsets.clear();
    m_eras.clear();
}

qint64 ReceiveLogStamps::Stamp(qint64 line) const
{
    if (line < 0 || line >= m_offsets.size())
        return -1;
    const auto era = std::upper_bound(m_eras.begin(), m_eras.end(), line,
                                      [](qint64 l, const Era &e) { return l < e.firstLine; })
                     - 1;
    return era->base + m_offsets[line];
}
