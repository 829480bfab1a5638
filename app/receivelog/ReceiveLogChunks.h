#pragma once

#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <vector>

// A growable array kept in fixed-size chunks. Growth never copies what is already
// stored and never reserves more than one chunk ahead, so the spare capacity stays
// bounded however large the array becomes.
template <typename T, int ChunkBits> class ReceiveLogChunks {
public:
    static constexpr qint64 ChunkSize = qint64(1) << ChunkBits;

    qint64 size() const { return size_; }
    bool empty() const { return size_ == 0; }

    T operator[](qint64 i) const { return chunks_[size_t(i >> ChunkBits)][size_t(i & (ChunkSize - 1))]; }
    T &operator[](qint64 i) { return chunks_[size_t(i >> ChunkBits)][size_t(i & (ChunkSize - 1))]; }
    T back() const { return (*this)[size_ - 1]; }
    T &back() { return (*this)[size_ - 1]; }

    void push_back(T value)
    {
        if (size_ >> ChunkBits == qint64(chunks_.size()))
            chunks_.push_back(std::make_unique_for_overwrite<T[]>(size_t(ChunkSize)));
        (*this)[size_++] = value;
    }

    // Appends n elements and returns, chunk by chunk, where they are to be written.
    template <typename Fill> void appendSpans(qint64 n, Fill fill)
    {
        while (n > 0) {
            if (size_ >> ChunkBits == qint64(chunks_.size()))
                chunks_.push_back(std::make_unique_for_overwrite<T[]>(size_t(ChunkSize)));
            const qint64 offset = size_ & (ChunkSize - 1);
            const qint64 take = std::min(n, ChunkSize - offset);
            fill(&chunks_.back()[size_t(offset)], take);
            size_ += take;
            n -= take;
        }
    }

    // Visits the contiguous pieces that make up [from, to).
    template <typename Visit> void forEachSpan(qint64 from, qint64 to, Visit visit) const
    {
        while (from < to) {
            const qint64 offset = from & (ChunkSize - 1);
            const qint64 take = std::min(to - from, ChunkSize - offset);
            visit(&chunks_[size_t(from >> ChunkBits)][size_t(offset)], take);
            from += take;
        }
    }

    void pop_back() { --size_; }
    void clear()
    {
        chunks_.clear();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    qint64 size_ = 0;
};
