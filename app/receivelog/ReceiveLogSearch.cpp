/*
 * Searches the log's bytes for a needle among the matches that start in a given range. Each search
 * clamps the range to the store, copies that slice into one contiguous window, folds window and
 * needle through the same table when case does not matter, and adds `from` to a hit to get back to
 * a store offset. Nothing is kept between calls, so a long log is walked by passing successive
 * ranges.
 */
#include "app/receivelog/ReceiveLogSearch.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

namespace {

const std::array<char, 256> &LowerTable()
{
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int c = 0; c < 256; ++c) {
            // A Latin-1 capital sits 32 below its small letter, in ASCII and from 0xC0 to 0xDE
            // alike: 'A' (65) gives 97. 0xD7 is the multiplication sign, so it maps to itself.
            const bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
            t[size_t(c)] = char(upper ? c + 32 : c);
        }
        return t;
    }();
    return table;
}

void Fold(QByteArray &bytes)
{
    const auto &lower = LowerTable();
    for (char &c : bytes)
        c = lower[uchar(c)];
}

// The bytes where matches starting in [from, to) can lie, folded when case does not matter.
QByteArray Window(const ReceiveLogStore &store, const ReceiveLogSearch &search, qint64 from, qint64 to)
{
    // The extra needle.size() - 1 bytes let a match starting at to - 1 fit, but none starting at
    // `to`: with a needle of 3 and `to` 10, the window ends before 12 and the last possible start
    // is 9.
    QByteArray window = store.Bytes(from, std::min(store.Size(), to + search.needle.size() - 1));
    if (!search.matchCase)
        Fold(window);
    return window;
}

QByteArray Needle(const ReceiveLogSearch &search)
{
    QByteArray needle = search.needle;
    if (!search.matchCase)
        Fold(needle);
    return needle;
}

}  // namespace

qint64 ReceiveLogSearch::FindForward(const ReceiveLogStore &store, qint64 from, qint64 to) const
{
    from = std::max<qint64>(0, from);
    to = std::min(to, store.Size());
    if (needle.isEmpty() || from >= to)
        return -1;
    const QByteArray pattern = Needle(*this);
    const QByteArray window = Window(store, *this, from, to);
    const auto found = std::search(window.begin(), window.end(),
                                   std::boyer_moore_horspool_searcher(pattern.begin(), pattern.end()));
    return found == window.end() ? -1 : from + (found - window.begin());
}

qint64 ReceiveLogSearch::FindBackward(const ReceiveLogStore &store, qint64 from, qint64 to) const
{
    from = std::max<qint64>(0, from);
    to = std::min(to, store.Size());
    if (needle.isEmpty() || from >= to)
        return -1;
    const QByteArray pattern = Needle(*this);
    const QByteArray window = Window(store, *this, from, to);
    const auto found = std::find_end(window.begin(), window.end(), pattern.begin(), pattern.end());
    return found == window.end() ? -1 : from + (found - window.begin());
}

qint64 ReceiveLogSearch::Count(const ReceiveLogStore &store, qint64 from, qint64 to, qint64 *resume) const
{
    from = std::max<qint64>(0, from);
    to = std::min(to, store.Size());
    *resume = std::max(from, to);
    if (needle.isEmpty() || from >= to)
        return 0;
    const QByteArray pattern = Needle(*this);
    const QByteArray window = Window(store, *this, from, to);
    const std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
    qint64 count = 0;
    qint64 lastEnd = to;
    auto at = window.begin();
    for (;;) {
        at = std::search(at, window.end(), searcher);
        if (at == window.end() || from + (at - window.begin()) >= to)
            break;
        ++count;
        at += pattern.size();
        // A match may run past `to`, and the next slice must not count its tail again: "aa" in
        // "aaaa" with `to` 1 matches at 0 and resumes at 2.
        lastEnd = std::max(lastEnd, from + (at - window.begin()));
    }
    *resume = lastEnd;
    return count;
}
