#pragma once

#include "app/receivelog/ReceiveLogChunks.h"
#include "app/receivelog/ReceiveLogStore.h"

#include <vector>

struct ByteArrival;

// When each line's first byte arrived, in milliseconds since the epoch: four bytes
// a line, as an offset from the start of an era. A new era begins when the offset
// would not fit (after some 49 days) or the clock went back.
class ReceiveLogStamps {
public:
    // Stamps, with `now`, the lines whose first byte the last append brought.
    void Appended(const ReceiveLogStore &store, qint64 now);
    // Stamps them with when their first bytes arrived: the append began at
    // `appendedAt` in the store, and `arrivals` count from there (the first at 0).
    void Appended(const ReceiveLogStore &store, qint64 appendedAt, const std::vector<ByteArrival> &arrivals);
    void Clear();
    // -1 for a line with no byte yet.
    qint64 Stamp(qint64 line) const;
    qint64 Count() const { return m_offsets.size(); }

private:
    struct Era {
        qint64 firstLine;
        qint64 base;
    };
    ReceiveLogChunks<quint32, 16> m_offsets;
    std::vector<Era> m_eras;
};
