#pragma once

#include "app/receivelog/ReceiveLogStore.h"

#include <QByteArray>

// Finding text in the log's bytes, a slice at a time so that a search through a
// very long log can give way to the receive poll between slices. Matches may
// cross the store's chunks and line ends. Without match case, the Latin-1 letters
// match in either case.
struct ReceiveLogSearch {
    QByteArray needle;
    bool matchCase = false;

    // Start of the first match that starts in [from, to) and ends by the log's end; -1 if none.
    qint64 FindForward(const ReceiveLogStore &store, qint64 from, qint64 to) const;
    // Start of the last match that starts in [from, to); -1 if none.
    qint64 FindBackward(const ReceiveLogStore &store, qint64 from, qint64 to) const;
    // Matches that do not overlap, counted from `from` for those starting before `to`;
    // *resume is where counting goes on.
    qint64 Count(const ReceiveLogStore &store, qint64 from, qint64 to, qint64 *resume) const;
};
