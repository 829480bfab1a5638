#pragma once

#include "app/receivelog/ReceiveLogChunks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

#include <vector>

// The offsets at which lines start, ascending. Each offset keeps its low 32 bits;
// the high part is recovered from the (normally empty) list of the first entries
// that lie past each 4 GiB boundary, so an entry costs four bytes.
class ReceiveLogLineStarts {
public:
    qint64 Size() const { return m_low.size(); }
    qint64 operator[](qint64 i) const { return qint64(quint64(HighPart(i)) << 32 | m_low[i]); }
    qint64 Back() const { return (*this)[Size() - 1]; }
    void push_back(qint64 start);
    void pop_back();
    void Clear();
    // Index of the last entry that is <= offset; the first entry must be <= offset.
    qint64 LastAtOrBefore(qint64 offset) const;
    // How many entries are < offset.
    qint64 CountBelow(qint64 offset) const;

private:
    quint32 HighPart(qint64 i) const;

    ReceiveLogChunks<quint32, 16> m_low;
    // Entry k: index of the first start at or beyond (k + 1) * 4 GiB.
    std::vector<qint64> m_firstPastBoundary;
};

// Everything received, kept once as bytes in 1 MiB chunks, with the start of every
// line. CR, LF and the pair CR LF each end a line, also when the pair arrives in
// two appends. Holds no widgets and does no drawing.
class ReceiveLogStore {
public:
    ReceiveLogStore();

    void Append(QByteArrayView bytes);
    void Clear();

    qint64 Size() const { return m_bytes.size(); }
    char At(qint64 offset) const { return m_bytes[offset]; }
    QByteArray Bytes(qint64 from, qint64 to) const;
    QByteArray Text() const { return Bytes(0, Size()); }
    bool WriteTo(QIODevice &device) const;

    template <typename Visit> void forEachSpan(qint64 from, qint64 to, Visit visit) const
    {
        m_bytes.forEachSpan(from, to, visit);
    }

    // There is always at least one line; the last one is still open.
    qint64 LineCount() const { return m_starts.Size(); }
    qint64 LineStart(qint64 line) const { return m_starts[line]; }
    // Where the line's characters end, before its CR, LF or CR LF.
    qint64 LineContentEnd(qint64 line) const;
    // Where the next line starts (the log's size for the last line).
    qint64 LineEnd(qint64 line) const { return line + 1 < LineCount() ? m_starts[line + 1] : Size(); }
    qint64 LineOf(qint64 offset) const { return m_starts.LastAtOrBefore(offset); }

private:
    ReceiveLogChunks<char, 20> m_bytes;
    ReceiveLogLineStarts m_starts;
};
