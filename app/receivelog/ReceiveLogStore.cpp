#include "app/receivelog/ReceiveLogStore.h"

#include <cstring>
#include <malloc.h>

quint32 ReceiveLogLineStarts::highPart(qint64 i) const
{
    if (firstPastBoundary_.empty() || i < firstPastBoundary_.front())
        return 0;
    return quint32(std::upper_bound(firstPastBoundary_.begin(), firstPastBoundary_.end(), i) -
                   firstPastBoundary_.begin());
}

void ReceiveLogLineStarts::push_back(qint64 start)
{
    const qint64 index = size();
    while (qint64(firstPastBoundary_.size()) < (start >> 32))
        firstPastBoundary_.push_back(index);
    low_.push_back(quint32(start));
}

void ReceiveLogLineStarts::pop_back()
{
    low_.pop_back();
    while (!firstPastBoundary_.empty() && firstPastBoundary_.back() >= size())
        firstPastBoundary_.pop_back();
}

void ReceiveLogLineStarts::clear()
{
    low_.clear();
    firstPastBoundary_.clear();
}

qint64 ReceiveLogLineStarts::lastAtOrBefore(qint64 offset) const
{
    qint64 lo = 0;
    qint64 hi = size() - 1;
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo + 1) / 2;
        if ((*this)[mid] <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

qint64 ReceiveLogLineStarts::countBelow(qint64 offset) const
{
    qint64 lo = 0;
    qint64 hi = size();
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
    starts_.push_back(0);
}

void ReceiveLogStore::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const qint64 base = size();
    bool afterCr = base > 0 && at(base - 1) == '\r';
    const char *data = bytes.data();
    bytes_.appendSpans(bytes.size(), [&](char *to, qint64 n) {
        std::memcpy(to, data, size_t(n));
        data += n;
    });

    data = bytes.data();
    const qint64 n = bytes.size();
    for (qint64 i = 0; i < n; ++i) {
        const char c = data[i];
        if (c == '\n') {
            // The CR before this LF already started a line; the pair ends just one.
            if (afterCr)
                starts_.pop_back();
            starts_.push_back(base + i + 1);
            afterCr = false;
        } else {
            if (c == '\r')
                starts_.push_back(base + i + 1);
            afterCr = c == '\r';
        }
    }
}

void ReceiveLogStore::clear()
{
    bytes_.clear();
    starts_.clear();
    starts_.push_back(0);
    // The freed chunks sit in the allocator's heap once it has raised its mmap
    // threshold; hand them back to the system instead of keeping them for later.
    malloc_trim(0);
}

QByteArray ReceiveLogStore::bytes(qint64 from, qint64 to) const
{
    from = std::clamp<qint64>(from, 0, size());
    to = std::clamp<qint64>(to, from, size());
    QByteArray out(to - from, Qt::Uninitialized);
    char *into = out.data();
    forEachSpan(from, to, [&](const char *piece, qint64 n) {
        std::memcpy(into, piece, size_t(n));
        into += n;
    });
    return out;
}

bool ReceiveLogStore::writeTo(QIODevice &device) const
{
    bool ok = true;
    forEachSpan(0, size(), [&](const char *piece, qint64 n) {
        if (ok)
            ok = device.write(piece, n) == n;
    });
    return ok;
}

qint64 ReceiveLogStore::lineContentEnd(qint64 line) const
{
    if (line + 1 >= lineCount())
        return size();
    qint64 end = starts_[line + 1];
    if (at(end - 1) == '\n') {
        --end;
        if (end > starts_[line] && at(end - 1) == '\r')
            --end;
    } else {
        --end;  // a lone CR
    }
    return end;
}
