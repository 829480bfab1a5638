#include "app/receivelog/ReceiveLog.h"

#include "app/receivelog/ReceiveLogAccessible.h"
#include "app/receivelog/ReceiveLogHex.h"
#include "app/receivelog/ReceiveLogImpl.h"
#include "app/receivelog/ReceiveLogScrollBar.h"
#include "serial/SerialPort.h"

#include <QAccessible>
#include <QDateTime>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>

#include <climits>
#include <cmath>
#include <malloc.h>

using namespace ReceiveLogMetrics;

ReceiveLog::ReceiveLog(QWidget *parent) : QAbstractScrollArea(parent), d(std::make_unique<Impl>())
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(receiveLogAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);

    d->scrollBar = new ReceiveLogScrollBar(Qt::Vertical);
    setVerticalScrollBar(d->scrollBar);
    // A fixed scroll bar keeps the width, and so the wrapping, steady as the log grows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The scroll area answers each change of the bar's range with a queued call;
    // the bar follows the log once a frame, so that is one call a frame at most.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    // The paint fills what it repaints itself, so Qt need not fill it first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    d->findBar = new ReceiveLogFindBar(this);
    d->findBar->hide();
    connect(d->findBar, &ReceiveLogFindBar::FindRequested, this,
            [this](bool backward) { Find(d->findBar->Needle(), d->findBar->MatchCase(), backward); });
    connect(d->findBar, &ReceiveLogFindBar::SearchChanged, this, &ReceiveLog::StartCount);
    connect(d->findBar, &ReceiveLogFindBar::CloseRequested, this, &ReceiveLog::HideFindBar);
    d->findTimer.setInterval(0);
    d->findTimer.setSingleShot(true);
    connect(&d->findTimer, &QTimer::timeout, this, &ReceiveLog::RunFindSlice);
    d->countTimer.setInterval(0);
    d->countTimer.setSingleShot(true);
    connect(&d->countTimer, &QTimer::timeout, this, &ReceiveLog::RunCountSlice);
    d->frameTimer.setSingleShot(true);
    d->frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&d->frameTimer, &QTimer::timeout, this, &ReceiveLog::ShowFrame);

    // Finding works from anywhere in the window while the log is shown, as the
    // keyboard focus normally stays in the command entry.
    new QShortcut(QKeySequence::Find, this, this, &ReceiveLog::ShowFindBar, Qt::WindowShortcut);
    new QShortcut(QKeySequence::FindNext, this, this, &ReceiveLog::FindNext, Qt::WindowShortcut);
    new QShortcut(QKeySequence::FindPrevious, this, this, &ReceiveLog::FindPrevious, Qt::WindowShortcut);

    d->logMark = new QLabel(tr("● LOG"), viewport());
    d->logMark->setStyleSheet(QStringLiteral("color: #c00000; font-size: 8pt;"));
    d->logMark->adjustSize();
    d->logMark->hide();
    connect(&d->logFile, &ReceiveLogFile::Failed, this, &ReceiveLog::OnLoggingFailed);

    RebuildGlyphs();
}

ReceiveLog::~ReceiveLog() = default;

void ReceiveLog::Append(QByteArrayView bytes)
{
    Append(bytes, {{0, QDateTime::currentMSecsSinceEpoch()}});
}

void ReceiveLog::Append(QByteArrayView bytes, const std::vector<ByteArrival> &arrivals)
{
    if (bytes.isEmpty())
        return;
    const qint64 oldSize = d->store.Size();
    const qint64 oldLines = d->store.LineCount();
    // Rows before the last one stay as they are: wrapping only ever adds rows after it.
    const qint64 oldLastRow = TotalRows() - 1;
    d->store.Append(bytes);
    d->layout.Appended(d->store, oldSize, oldLines);
    d->stamps.Appended(d->store, oldSize, arrivals);
    d->logFile.Write(bytes);
    if (d->atEnd)
        d->topRow = MaxTopRow();
    // The bar follows with the next frame: on every tick it would cost more than
    // the append, and tell assistive technology of a new value each time.
    d->scrollBarBehind = true;
    RepaintAppended(oldLastRow);

    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, int(std::min<qint64>(oldSize, INT_MAX)),
                                         QString::fromLatin1(bytes.data(), bytes.size()));
        QAccessible::updateAccessibility(&event);
    }
}

void ReceiveLog::Clear()
{
    d->store.Clear();
    d->layout.Clear();
    d->stamps.Clear();
    d->findJob.reset();
    d->topRow = 0;
    d->atEnd = true;
    d->anchor = d->position = 0;
    d->selecting = false;
    // The freed chunks (text, line starts, wrapping, stamps) sit in the allocator's
    // heap once it has raised its mmap threshold; hand them back to the system
    // rather than keep them for a log that may never grow as large again.
    malloc_trim(0);
    SyncScrollBar();
    RepaintAll();
    if (d->findBar->isVisible())
        StartCount();
}

QByteArray ReceiveLog::Text() const
{
    return d->store.Text();
}
qsizetype ReceiveLog::Size() const
{
    return d->store.Size();
}
QByteArray ReceiveLog::TextRange(qsizetype from, qsizetype to) const
{
    return d->store.Bytes(from, to);
}
qint64 ReceiveLog::LineCount() const
{
    return d->store.LineCount();
}
qint64 ReceiveLog::RowCount() const
{
    return TotalRows();
}
qint64 ReceiveLog::TopRow() const
{
    return d->topRow;
}
bool ReceiveLog::IsAtEnd() const
{
    return d->topRow >= MaxTopRow();
}
qsizetype ReceiveLog::TopOffset() const
{
    return RowStartOffset(d->topRow);
}

qint64 ReceiveLog::TotalRows() const
{
    if (d->hexView)
        return std::max<qint64>(1, (d->store.Size() + d->hexPerRow - 1) / d->hexPerRow);
    return d->layout.RowCount();
}

qint64 ReceiveLog::RowOfOffset(qint64 offset) const
{
    if (d->hexView)
        return std::min(offset / d->hexPerRow, TotalRows() - 1);
    return d->layout.RowOfOffset(d->store, offset);
}

qint64 ReceiveLog::RowStartOffset(qint64 row) const
{
    if (d->hexView)
        return std::min(row * d->hexPerRow, d->store.Size());
    const ReceiveLogLayout::Row at = d->layout.RowAt(d->store, row);
    return d->layout.RowStart(d->store, at.line, at.rowInLine);
}

int ReceiveLog::TextLeft() const
{
    return SideMargin + d->gutter;
}

qsizetype ReceiveLog::OffsetAt(QPointF viewportPosition) const
{
    // The position is on the picture shown, which may be a frame behind the view.
    const qint64 row
        = d->shownTop + qint64(std::floor((viewportPosition.y() - TopMargin) / d->CurrentRowHeight()));
    if (row < 0)
        return 0;
    if (row >= TotalRows())
        return d->store.Size();
    if (d->hexView) {
        using namespace ReceiveLogHex;
        const int perRow = d->hexPerRow;
        const double column
            = (viewportPosition.x() - SideMargin + horizontalScrollBar()->value()) / d->hexCell;
        double index = column >= TextColumn(perRow) - 0.5
                           ? column - TextColumn(perRow) + 0.5
                           : (column - 9.5 - (column >= HexColumn(8) - 0.5 ? 1 : 0)) / 3 + 0.5;
        index = std::clamp(std::floor(index), 0.0, double(perRow));
        return std::min(row * perRow + qint64(index), d->store.Size());
    }
    const double target = (viewportPosition.x() - TextLeft() + TextScroll()) * 64;
    qint64 offset = 0;
    d->layout.visitRows(d->store, row, [&](const ReceiveLogLayout::RowSpan &span) {
        double x = 0;
        offset = span.to;
        for (qint64 p = span.from; p < span.to; ++p) {
            const quint32 advance = d->layout.Advance(d->store.At(p));
            if (target < x + advance / 2.0) {
                offset = p;
                break;
            }
            x += advance;
        }
        return false;
    });
    return offset;
}

void ReceiveLog::RebuildGlyphs()
{
    const qint64 top = TopOffset();
    d->glyphs.Build(font());
    const QFontMetrics metrics(font());
    d->rowHeight = std::max(1, metrics.lineSpacing());
    d->ascent = metrics.ascent();
    d->hexFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    d->hexFont.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() : d->hexFont.pointSizeF());
    d->hexFont.setBold(font().bold());
    const QFontMetrics hexMetrics(d->hexFont);
    d->hexCell = std::max(1, hexMetrics.horizontalAdvance(QLatin1Char('0')));
    d->hexRowHeight = std::max(1, hexMetrics.lineSpacing());
    d->hexAscent = hexMetrics.ascent();
    d->hexPerRow = HexRowFit();
    const size_t lists = d->glyphs.Fonts().size() * 2;
    d->rowGlyphs.assign(lists, {});
    d->rowPositions.assign(lists, {});
    d->gutter
        = d->stampsShown ? metrics.horizontalAdvance(QStringLiteral("00:00:00.000")) + 2 * SideMargin : 0;
    d->layout.Reset(d->store, d->glyphs.Advances(), CurrentBand());
    SetTopRow(d->atEnd ? MaxTopRow() : RowOfOffset(top));
}

void ReceiveLog::Rewrap()
{
    const quint64 band = CurrentBand();
    if (band != d->layout.Band()) {
        const qint64 top = TopOffset();
        d->layout.SetBand(d->store, band);
        if (!d->hexView)
            d->topRow = RowOfOffset(top);
    }
    SetTopRow(d->atEnd ? MaxTopRow() : d->topRow);
}

qint64 ReceiveLog::PageRows() const
{
    return std::max(1, (viewport()->height() - TopMargin) / d->CurrentRowHeight());
}

qint64 ReceiveLog::MaxTopRow() const
{
    return std::max<qint64>(0, TotalRows() - PageRows());
}

void ReceiveLog::SetTopRow(qint64 row)
{
    const qint64 maxTop = MaxTopRow();
    d->topRow = std::clamp<qint64>(row, 0, maxTop);
    d->atEnd = d->topRow >= maxTop;
    SyncScrollBar();
    RepaintAll();
}

void ReceiveLog::SyncScrollBar()
{
    d->scrollBarBehind = false;
    const qint64 maxTop = MaxTopRow();
    d->rowsPerStep = maxTop / INT_MAX + 1;
    d->syncingScrollBar = true;
    // The bar follows the log here; its signals would only come back to the log.
    const QSignalBlocker quiet(d->scrollBar);
    d->scrollBar->SetAll(int(maxTop / d->rowsPerStep), int(std::max<qint64>(1, PageRows() / d->rowsPerStep)),
                         int(d->topRow / d->rowsPerStep));
    d->syncingScrollBar = false;
    // The longest line may have grown; without wrapping the view scrolls across it.
    UpdateHorizontalScrollBar();
}

void ReceiveLog::scrollContentsBy(int, int)
{
    if (d->syncingScrollBar)
        return;
    const QScrollBar *bar = verticalScrollBar();
    const qint64 maxTop = MaxTopRow();
    d->topRow
        = bar->value() >= bar->maximum() ? maxTop : std::min(qint64(bar->value()) * d->rowsPerStep, maxTop);
    d->atEnd = d->topRow >= maxTop;
    RepaintAll();
}

void ReceiveLog::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    FitHexRows();
    Rewrap();
    UpdateHorizontalScrollBar();
    PlaceChildren();
}

void ReceiveLog::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        RebuildGlyphs();
    else if (event->type() == QEvent::PaletteChange)
        RepaintAll();
}

bool ReceiveLog::HexView() const
{
    return d->hexView;
}

void ReceiveLog::SetHexView(bool on)
{
    if (on == d->hexView)
        return;
    // Hex rows start at multiples of their length; back in the text, the byte that
    // was at the top before comes back to the top, as long as the view did not move
    // meanwhile.
    qint64 top = TopOffset();
    if (!on && HexTopIsTextTop())
        top = d->textTopByte;
    d->textTopByte = on ? top : -1;
    const bool atEnd = d->atEnd;
    d->hexView = on;
    UpdateHorizontalScrollBar();
    SetTopRow(atEnd ? MaxTopRow() : RowOfOffset(top));
}

bool ReceiveLog::TimeStampsShown() const
{
    return d->stampsShown;
}

void ReceiveLog::SetTimeStampsShown(bool shown)
{
    if (shown == d->stampsShown)
        return;
    d->stampsShown = shown;
    RebuildGlyphs();
}

qint64 ReceiveLog::LineTimeStamp(qint64 line) const
{
    return d->stamps.Stamp(line);
}

void ReceiveLog::PlaceChildren()
{
    const QRect area = viewport()->geometry();
    if (d->findBar->isVisible()) {
        const int height = d->findBar->sizeHint().height();
        d->findBar->setGeometry(area.left(), area.bottom() + 1, area.width(), height);
    }
    d->logMark->move(viewport()->width() - d->logMark->width() - 2, 1);
}
