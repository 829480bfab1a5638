/*
 * Runs the find bar, the search for the next match and the count of all matches. Search and count
 * each keep their progress in an optional job and work through the log in slices, with a
 * single-shot timer starting the next slice so that the event loop runs in between. Resetting a
 * job cancels it, as a timer that still fires finds no job and returns. A new search or count
 * replaces the one under way.
 */
#include "app/receivelog/ReceiveLog.h"

#include "app/receivelog/ReceiveLogImpl.h"

#include <QLineEdit>

using namespace ReceiveLogMetrics;

void ReceiveLog::ShowFindBar()
{
    if (!d->findBar->isVisible()) {
        // The margin shrinks the viewport, which can move the view, so the top is remembered as a
        // byte and not as a row.
        const qint64 top = TopOffset();
        setViewportMargins(0, 0, 0, d->findBar->sizeHint().height());
        d->findBar->show();
        PlaceChildren();
        if (!d->atEnd)
            SetTopRow(RowOfOffset(top));
        StartCount();
    }
    d->findBar->Edit()->setFocus(Qt::ShortcutFocusReason);
    d->findBar->Edit()->selectAll();
}

void ReceiveLog::HideFindBar()
{
    if (!d->findBar->isVisible())
        return;
    d->findBar->hide();
    d->countJob.reset();
    setViewportMargins(0, 0, 0, 0);
    setFocus(Qt::OtherFocusReason);
}

bool ReceiveLog::FindBarShown() const
{
    return d->findBar->isVisible();
}
qint64 ReceiveLog::MatchCount() const
{
    return d->countJob ? -1 : d->matchCount;
}

void ReceiveLog::FindNext()
{
    if (!d->findBar->Needle().isEmpty())
        Find(d->findBar->Needle(), d->findBar->MatchCase(), false);
    else
        ShowFindBar();
}

void ReceiveLog::FindPrevious()
{
    if (!d->findBar->Needle().isEmpty())
        Find(d->findBar->Needle(), d->findBar->MatchCase(), true);
    else
        ShowFindBar();
}

// Forward from just after the current match (or the top of the view), then from
// the start up to there; backward likewise from just before it.
void ReceiveLog::Find(const QByteArray &needle, bool matchCase, bool backward)
{
    if (needle.isEmpty()) {
        d->findJob.reset();
        emit FindDone(false);
        return;
    }
    Impl::FindJob job;
    job.search = {needle, matchCase};
    job.backward = backward;
    const qint64 size = d->store.Size();
    if (backward) {
        job.origin = HasSelection() ? SelectionStart() : TopOffset();
        job.cursor = job.origin;
        job.stop = 0;
    } else {
        // One past the start, not past the end: with "aa" selected at 0 in "aaa", the search
        // resumes at 1 and can still reach the overlapping match.
        job.origin = HasSelection() ? SelectionStart() + 1 : TopOffset();
        job.cursor = job.origin;
        job.stop = size;
    }
    d->findJob = job;
    // The first slice runs at once, so FindDone may be emitted before Find returns.
    RunFindSlice();
}

void ReceiveLog::RunFindSlice()
{
    if (!d->findJob)
        return;
    Impl::FindJob &job = *d->findJob;
    qint64 found = -1;
    if (job.backward) {
        const qint64 from = std::max(job.stop, job.cursor - FindSlice);
        found = job.search.FindBackward(d->store, from, job.cursor);
        job.cursor = from;
    } else {
        const qint64 to = std::min(job.stop, job.cursor + FindSlice);
        found = job.search.FindForward(d->store, job.cursor, to);
        job.cursor = to;
    }
    if (found >= 0) {
        // Read before the reset, since job refers to the storage that the reset destroys.
        const qint64 length = job.search.needle.size();
        d->findJob.reset();
        SetSelection(found, found + length);
        ScrollIntoView(found);
        d->findBar->ShowFound(true);
        emit FindDone(true);
        return;
    }
    if (job.cursor == job.stop) {
        if (job.wrapped) {
            d->findJob.reset();
            d->findBar->ShowFound(false);
            emit FindDone(false);
            return;
        }
        // Once round the end: on from the other end up to where the search began.
        job.wrapped = true;
        // With the origin at 100 in a log of 300 bytes, a forward search covers 100 to 300 and
        // then 0 to 100; a backward one goes from 100 down to 0, then from 300 down to 100.
        if (job.backward) {
            job.stop = job.origin;
            job.cursor = d->store.Size();
        } else {
            job.stop = std::min(job.origin, d->store.Size());
            job.cursor = 0;
        }
    }
    d->findTimer.start();
}

void ReceiveLog::ScrollIntoView(qint64 offset)
{
    const qint64 row = RowOfOffset(offset);
    // A match already in view leaves the rows where they are; otherwise it lands a third of the
    // way down: row 500 with 30 rows a page puts row 490 at the top.
    if (row < d->topRow || row >= d->topRow + PageRows())
        SetTopRow(row - PageRows() / 3);
    ScrollSidewaysTo(offset);
}

void ReceiveLog::StartCount()
{
    d->countJob.reset();
    d->matchCount = 0;
    const QByteArray needle = d->findBar->Needle();
    if (needle.isEmpty()) {
        d->findBar->ShowCount(0);
        d->findBar->ShowFound(true);
        return;
    }
    // The end is fixed at the present size, so text arriving during the count does not prolong it.
    d->countJob = Impl::CountJob{{needle, d->findBar->MatchCase()}, 0, d->store.Size(), 0};
    d->findBar->ShowCount(-1);
    d->countTimer.start();
}

void ReceiveLog::RunCountSlice()
{
    if (!d->countJob)
        return;
    Impl::CountJob &job = *d->countJob;
    qint64 resume = 0;
    job.count += job.search.Count(d->store, job.cursor, std::min(job.end, job.cursor + FindSlice), &resume);
    // Count itself says where to go on, which need not be the slice's end, hence the test for less
    // than the end below.
    job.cursor = resume;
    if (job.cursor < job.end) {
        d->countTimer.start();
        return;
    }
    // The total is stored and the job dropped before the signal, so a receiver calling
    // MatchCount() gets the total and not -1.
    d->matchCount = job.count;
    d->countJob.reset();
    d->findBar->ShowCount(d->matchCount);
    emit MatchesCounted(d->matchCount);
}
