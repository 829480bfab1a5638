#pragma once

// The receive log's state, shared by the files that implement ReceiveLog.

#include "app/receivelog/ReceiveLog.h"
#include "app/receivelog/ReceiveLogFile.h"
#include "app/receivelog/ReceiveLogFindBar.h"
#include "app/receivelog/ReceiveLogGlyphs.h"
#include "app/receivelog/ReceiveLogLayout.h"
#include "app/receivelog/ReceiveLogScrollBar.h"
#include "app/receivelog/ReceiveLogSearch.h"
#include "app/receivelog/ReceiveLogStamps.h"
#include "app/receivelog/ReceiveLogStore.h"

#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QList>
#include <QPointF>
#include <QTimer>

#include <optional>
#include <vector>

namespace ReceiveLogMetrics {
constexpr int SideMargin = 3;
constexpr int TopMargin = 1;
// Bytes searched at a time, between which the receive poll gets its turn.
constexpr qint64 FindSlice = qint64(16) << 20;
// The display's pace. A change after a quiet spell is shown at once and further
// ones at most once a frame. When changes keep coming closer than StreamGapMs to
// the last frame, the log is being streamed into: after StreamFastFrames frames
// the pace drops to StreamFrameMs, jumping several rows at a time, since text
// going by that fast cannot be read and each frame repaints most of the view.
constexpr int FrameMs = 16;
constexpr int StreamGapMs = 50;
constexpr int StreamFastFrames = 6;
constexpr int StreamFrameMs = 250;
// Height of one background fill, in pixels.
constexpr int FillBand = 32;
}  // namespace ReceiveLogMetrics

struct ReceiveLog::Impl {
    ReceiveLogStore store;
    ReceiveLogLayout layout;
    ReceiveLogGlyphs glyphs;
    ReceiveLogStamps stamps;
    int rowHeight = 1;
    int ascent = 0;
    qint64 topRow = 0;
    bool atEnd = true;
    // The picture on the screen shows rows from shownTop, and what changed since
    // from pendingFrom on (-1: nothing); the next frame brings it up to date.
    qint64 shownTop = 0;
    qint64 pendingFrom = -1;
    QTimer frameTimer;
    QElapsedTimer lastFrame;
    int streamFrames = 0;  // frames in a row that a stream asked for
    qint64 anchor = 0;
    qint64 position = 0;
    bool selecting = false;
    ReceiveLogScrollBar *scrollBar = nullptr;
    bool syncingScrollBar = false;
    bool scrollBarBehind = false;  // appends since the bar was last set
    // Rows per scroll bar step, above 1 only once the rows outgrow an int.
    qint64 rowsPerStep = 1;
    // Glyphs of one row, one list per font and selected state; kept to reuse memory.
    std::vector<QList<quint32>> rowGlyphs;
    std::vector<QList<QPointF>> rowPositions;

    bool hexView = false;
    QFont hexFont;
    int hexCell = 8;
    int hexRowHeight = 1;
    int hexAscent = 0;
    int hexPerRow = 16;  // bytes a hex row holds: as many as the view's width takes
    qint64 textTopByte = -1;

    bool wordWrap = true;

    bool stampsShown = false;
    int gutter = 0;

    ReceiveLogFindBar *findBar = nullptr;
    struct FindJob {
        ReceiveLogSearch search;
        bool backward = false;
        qint64 cursor = 0;  // next start to look at (forward) or one past it (backward)
        qint64 stop = 0;  // where this pass ends
        qint64 origin = 0;
        bool wrapped = false;
    };
    std::optional<FindJob> findJob;
    QTimer findTimer;
    struct CountJob {
        ReceiveLogSearch search;
        qint64 cursor = 0;
        qint64 end = 0;
        qint64 count = 0;
    };
    std::optional<CountJob> countJob;
    QTimer countTimer;
    qint64 matchCount = 0;

    ReceiveLogFile logFile;
    QLabel *logMark = nullptr;

    int CurrentRowHeight() const { return hexView ? hexRowHeight : rowHeight; }
};
