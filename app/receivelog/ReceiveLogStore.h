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
    qint64 size() const { return low_.size(); }
    qint64 operator[](qint64 i) const { return qint64(quint64(highPart(i)) << 32 | low_[i]); }
    qint64 back() const { return (*this)[size() - 1]; }
    void push_back(qint64 start);
    void pop_back();
    void clear();
    // Index of the last entry that is <= offset; the first entry must be <= offset.
    qint64 lastAtOrBefore(qint64 offset) const;
    // How many entries are < offset.
    qint64 countBelow(qint64 offset) const;

private:
    quint32 highPart(qint64 i) const;

    ReceiveLogChunks<quint32, 16> low_;
    // Entry k: index of the first start at or beyond (k + 1) * 4 GiB.
    std::vector<qint64> firstPastBoundary_;
};

// Everything received, kept once as bytes in 1 MiB chunks, with the start of every
// line. CR, LF and the pair CR LF each end a line, also when the pair arrives in
// two appends. Holds no widgets and does no drawing.
class ReceiveLogStore {
public:
    ReceiveLogStore();

    void append(QByteArrayView bytes);
    void clear();

    qint64 size() const { return bytes_.size(); }
    char at(qint64 offset) const { return bytes_[offset]; }
    QByteArray bytes(qint64 from, qint64 to) const;
    QByteArray text() const { return bytes(0, size()); }
    bool writeTo(QIODevice &device) const;

    template <typename Visit>
    void forEachSpan(qint64 from, qint64 to, Visit visit) const { bytes_.forEachSpan(from, to, visit); }

    // There is always at least one line; the last one is still open.
    qint64 lineCount() const { return starts_.size(); }
    qint64 lineStart(qint64 line) const { return starts_[line]; }
    // Where the line's characters end, before its CR, LF or CR LF.
    qint64 lineContentEnd(qint64 line) const;
    // Where the next line starts (the log's size for the last line).
    qint64 lineEnd(qint64 line) const { return line + 1 < lineCount() ? starts_[line + 1] : size(); }
    qint64 lineOf(qint64 offset) const { return starts_.lastAtOrBefore(offset); }

private:
    ReceiveLogChunks<char, 20> bytes_;
    ReceiveLogLineStarts starts_;
};
