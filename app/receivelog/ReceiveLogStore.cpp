/*
 * Holds the log's bytes and, beside them, the offset where each line starts, so that finding a
 * line is a binary search rather than a scan. Append copies the new bytes in and then scans them
 * for line ends; CR, LF and CR LF each end one line. Starts are kept as 32-bit low parts, with a
 * short list of indexes supplying the high part past 4 GiB, which relies on starts being pushed in
 * ascending order.
 */
#include "app/receivelog/ReceiveLogStore.h"

#include "app/receivelog/ReceiveLogBytes.h"

#include <cstdint>
#include <cstring>

quint32 ReceiveLogLineStarts::HighPart(qint64 i) const
{
    // Entry k is the index of the first start at or past (k + 1) * 4 GiB, so the number of entries
    // not above `i` is the high part.
    if (m_firstPastBoundary.empty() || i < m_firstPastBoundary.front())
        return 0;
    return quint32(std::upper_bound(m_firstPastBoundary.begin(), m_firstPastBoundary.end(), i)
                   - m_firstPastBoundary.begin());
}

void ReceiveLogLineStarts::push_back(qint64 start)
{
    // Only a start past the first 4 GiB adds boundaries; testing for it first also
    // keeps an optimiser from reasoning about boundaries for the start at 0.
    if (start > qint64(UINT32_MAX)) {
        const qint64 index = Size();
        // Adds an entry for each boundary crossed: going from 3 GiB straight to 9 GiB adds the
        // same index twice, and HighPart then gives 2.
        while (qint64(m_firstPastBoundary.size()) < (start >> 32))
            m_firstPastBoundary.push_back(index);
    }
    m_low.push_back(quint32(start));
}

void ReceiveLogLineStarts::pop_back()
{
    m_low.pop_back();
    // Boundaries first crossed by the removed start go with it, or a smaller start pushed at that
    // index would read back too high.
    while (!m_firstPastBoundary.empty() && m_firstPastBoundary.back() >= Size())
        m_firstPastBoundary.pop_back();
}

void ReceiveLogLineStarts::Clear()
{
    m_low.clear();
    m_firstPastBoundary.clear();
}

qint64 ReceiveLogLineStarts::LastAtOrBefore(qint64 offset) const
{
    qint64 lo = 0;
    qint64 hi = Size() - 1;
    while (lo < hi) {
        // Rounds up so that lo = mid always advances: with lo 3 and hi 4, rounding down would pick
        // 3 again without end.
        const qint64 mid = lo + (hi - lo + 1) / 2;
        if ((*this)[mid] <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

qint64 ReceiveLogLineStarts::CountBelow(qint64 offset) const
{
    qint64 lo = 0;
    qint64 hi = Size();
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if ((*this)[mid] < offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

ReceiveLogStore::ReceiveLogStore()
{
    m_starts.push_back(0);
}

namespace {

// The first CR or LF at or after `i` in data[0, n), or n.
qint64 NextLineEndChar(const char *data, qint64 i, qint64 n)
{
    // Skips eight bytes at a time while a whole word remains, so nothing past `n` is read; the
    // loop below finds the exact place.
    for (; i + 8 <= n; i += 8) {
        const quint64 word = ReadWord(data + i);
        if (WordHasByte(word, '\n') || WordHasByte(word, '\r'))
            break;
    }
    for (; i < n; ++i) {
        if (data[i] == '\n' || data[i] == '\r')
            return i;
    }
    return n;
}

}  // namespace

void ReceiveLogStore::Append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const qint64 base = Size();
    // A CR LF pair may be split between two appends, so the last stored byte counts too.
    bool afterCr = base > 0 && At(base - 1) == '\r';
    const char *data = bytes.data();
    m_bytes.appendSpans(bytes.size(), [&](char *to, qint64 n) {
        std::memcpy(to, data, size_t(n));
        data += n;
    });

    data = bytes.data();
    const qint64 n = bytes.size();
    for (qint64 i = 0; i < n; ++i) {
        const qint64 next = NextLineEndChar(data, i, n);
        // Any other character between a CR and an LF keeps them apart.
        afterCr = afterCr && next == i;
        i = next;
        if (i == n)
            break;
        const char c = data[i];
        if (c == '\n') {
            // The CR before this LF already started a line; the pair ends just one.
            if (afterCr)
                m_starts.pop_back();
            // For "a\r\nb" at base 0, the CR pushed 2 and the LF replaces it with 3.
            m_starts.push_back(base + i + 1);
            afterCr = false;
        } else {
            if (c == '\r')
                m_starts.push_back(base + i + 1);
            afterCr = c == '\r';
        }
    }
}

void ReceiveLogStore::Clear()
{
    m_bytes.clear();
    m_starts.Clear();
    m_starts.push_back(0);
}

QByteArray ReceiveLogStore::Bytes(qint64 from, qint64 to) const
{
    from = std::clamp<qint64>(from, 0, Size());
    // Clamped from `from` up, so a reversed range gives an empty array, not a negative size.
    to = std::clamp<qint64>(to, from, Size());
    QByteArray out(to - from, Qt::Uninitialized);
    char *into = out.data();
    forEachSpan(from, to, [&](const char *piece, qint64 n) {
        std::memcpy(into, piece, size_t(n));
        into += n;
    });
    return out;
}

bool ReceiveLogStore::WriteTo(QIODevice &device) const
{
    bool ok = true;
    forEachSpan(0, Size(), [&](const char *piece, qint64 n) {
        // A short write counts as failure, and the remaining spans are then skipped.
        if (ok)
            ok = device.write(piece, n) == n;
    });
    return ok;
}

qint64 ReceiveLogStore::LineContentEnd(qint64 line) const
{
    if (line + 1 >= LineCount())
        return Size();
    qint64 end = m_starts[line + 1];
    if (At(end - 1) == '\n') {
        --end;
        if (end > m_starts[line] && At(end - 1) == '\r')
            --end;
    } else {
        --end;  // a lone CR
    }
    return end;
}
