#include "app/receivelog/ReceiveLog.h"

#include "app/receivelog/ReceiveLogAccessible.h"
#include "app/receivelog/ReceiveLogHex.h"
#include "app/receivelog/ReceiveLogImpl.h"

#include <QAccessible>
#include <QClipboard>
#include <QDateTime>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSaveFile>
#include <QScrollBar>
#include <QShortcut>

#include <climits>
#include <cmath>

using namespace ReceiveLogMetrics;

namespace {
// Row band in 1/64 pixel: the text width less the widest symbol, so that a row's
// last character always ends inside the view.
quint64 bandFor(int textWidth, quint64 widest)
{
    const quint64 width = quint64(std::max(0, textWidth)) * 64;
    return width > 2 * widest ? width - widest : widest;
}
}  // namespace

ReceiveLog::ReceiveLog(QWidget *parent)
    : QAbstractScrollArea(parent), d(std::make_unique<Impl>())
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(receiveLogAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);

    // A fixed scroll bar keeps the width, and so the wrapping, steady as the log grows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);

    d->findBar = new ReceiveLogFindBar(this);
    d->findBar->hide();
    connect(d->findBar, &ReceiveLogFindBar::FindRequested, this, [this](bool backward) {
        Find(d->findBar->Needle(), d->findBar->MatchCase(), backward);
    });
    connect(d->findBar, &ReceiveLogFindBar::SearchChanged, this, &ReceiveLog::StartCount);
    connect(d->findBar, &ReceiveLogFindBar::CloseRequested, this, &ReceiveLog::HideFindBar);
    d->findTimer.setInterval(0);
    d->findTimer.setSingleShot(true);
    connect(&d->findTimer, &QTimer::timeout, this, &ReceiveLog::RunFindSlice);
    d->countTimer.setInterval(0);
    d->countTimer.setSingleShot(true);
    connect(&d->countTimer, &QTimer::timeout, this, &ReceiveLog::RunCountSlice);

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

    rebuildGlyphs();
}

ReceiveLog::~ReceiveLog() = default;

void ReceiveLog::append(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    const qint64 oldSize = d->store.size();
    const qint64 oldLines = d->store.lineCount();
    d->store.append(bytes);
    d->layout.appended(d->store, oldSize, oldLines);
    d->stamps.Appended(d->store, QDateTime::currentMSecsSinceEpoch());
    d->logFile.Write(bytes);
    if (d->atEnd)
        d->topRow = maxTopRow();
    syncScrollBar();
    // Only the open line and what follows it changed.
    const qint64 firstChanged =
        d->hexView ? oldSize / ReceiveLogHex::BytesPerRow : d->layout.firstRowOfLine(d->store, oldLines - 1);
    if (firstChanged <= d->topRow + pageRows())
        viewport()->update();

    if (QAccessible::isActive()) {
        QAccessibleTextInsertEvent event(this, int(std::min<qint64>(oldSize, INT_MAX)),
                                         QString::fromLatin1(bytes.data(), bytes.size()));
        QAccessible::updateAccessibility(&event);
    }
}

void ReceiveLog::clear()
{
    d->store.clear();
    d->layout.clear();
    d->stamps.Clear();
    d->findJob.reset();
    d->topRow = 0;
    d->atEnd = true;
    d->anchor = d->position = 0;
    d->selecting = false;
    syncScrollBar();
    viewport()->update();
    if (d->findBar->isVisible())
        StartCount();
}

QByteArray ReceiveLog::text() const { return d->store.text(); }
qsizetype ReceiveLog::size() const { return d->store.size(); }
QByteArray ReceiveLog::textRange(qsizetype from, qsizetype to) const { return d->store.bytes(from, to); }
qsizetype ReceiveLog::selectionStart() const { return std::min(d->anchor, d->position); }
qsizetype ReceiveLog::selectionEnd() const { return std::max(d->anchor, d->position); }
QByteArray ReceiveLog::selectedText() const { return d->store.bytes(selectionStart(), selectionEnd()); }

void ReceiveLog::setSelection(qsizetype anchor, qsizetype position)
{
    d->anchor = std::clamp<qint64>(anchor, 0, d->store.size());
    d->position = std::clamp<qint64>(position, 0, d->store.size());
    viewport()->update();
}

void ReceiveLog::selectAll() { setSelection(0, d->store.size()); }

void ReceiveLog::copy() const
{
    if (!hasSelection())
        return;
    QGuiApplication::clipboard()->setText(d->hexView ? ReceiveLogHex::Dump(selectionStart(), selectedText())
                                                     : QString::fromLatin1(selectedText()));
}

bool ReceiveLog::saveTo(const QString &path, QString *error) const
{
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly) && d->store.writeTo(file) && file.commit();
    if (!ok && error)
        *error = tr("Could not save the log to %1 (%2)").arg(path, file.errorString());
    return ok;
}

void ReceiveLog::saveAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save As"), QString(),
                                                      tr("Text files (*.txt);;All files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!saveTo(path, &error))
        QMessageBox::warning(this, tr("Save As"), error);
}

qint64 ReceiveLog::lineCount() const { return d->store.lineCount(); }
qint64 ReceiveLog::rowCount() const { return TotalRows(); }
qint64 ReceiveLog::topRow() const { return d->topRow; }
bool ReceiveLog::isAtEnd() const { return d->topRow >= maxTopRow(); }
qsizetype ReceiveLog::topOffset() const { return RowStartOffset(d->topRow); }

qint64 ReceiveLog::TotalRows() const
{
    if (d->hexView)
        return std::max<qint64>(1, (d->store.size() + ReceiveLogHex::BytesPerRow - 1) / ReceiveLogHex::BytesPerRow);
    return d->layout.rowCount();
}

qint64 ReceiveLog::RowOfOffset(qint64 offset) const
{
    if (d->hexView)
        return std::min(offset / ReceiveLogHex::BytesPerRow, TotalRows() - 1);
    return d->layout.rowOfOffset(d->store, offset);
}

qint64 ReceiveLog::RowStartOffset(qint64 row) const
{
    if (d->hexView)
        return std::min(row * ReceiveLogHex::BytesPerRow, d->store.size());
    const ReceiveLogLayout::Row at = d->layout.rowAt(d->store, row);
    return d->layout.rowStart(d->store, at.line, at.rowInLine);
}

int ReceiveLog::TextLeft() const { return SideMargin + d->gutter; }

qsizetype ReceiveLog::offsetAt(QPointF viewportPosition) const
{
    const qint64 row =
        d->topRow + qint64(std::floor((viewportPosition.y() - TopMargin) / d->currentRowHeight()));
    if (row < 0)
        return 0;
    if (row >= TotalRows())
        return d->store.size();
    if (d->hexView) {
        using namespace ReceiveLogHex;
        const double column = (viewportPosition.x() - SideMargin + horizontalScrollBar()->value()) / d->hexCell;
        double index = column >= TextColumn - 0.5
                           ? column - TextColumn + 0.5
                           : (column - 9.5 - (column >= HexColumn(8) - 0.5 ? 1 : 0)) / 3 + 0.5;
        index = std::clamp(std::floor(index), 0.0, double(BytesPerRow));
        return std::min(row * BytesPerRow + qint64(index), d->store.size());
    }
    const double target = (viewportPosition.x() - TextLeft()) * 64;
    qint64 offset = 0;
    d->layout.visitRows(d->store, row, [&](const ReceiveLogLayout::RowSpan &span) {
        double x = 0;
        offset = span.to;
        for (qint64 p = span.from; p < span.to; ++p) {
            const quint32 advance = d->layout.advance(d->store.at(p));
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

void ReceiveLog::rebuildGlyphs()
{
    const qint64 top = topOffset();
    d->glyphs.build(font());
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
    const size_t lists = d->glyphs.fonts().size() * 2;
    d->rowGlyphs.assign(lists, {});
    d->rowPositions.assign(lists, {});
    d->gutter = d->stampsShown ? metrics.horizontalAdvance(QStringLiteral("00:00:00.000")) + 2 * SideMargin : 0;
    d->layout.reset(d->store, d->glyphs.advances(),
                    bandFor(viewport()->width() - TextLeft() - SideMargin, d->glyphs.widestAdvance()));
    setTopRow(d->atEnd ? maxTopRow() : RowOfOffset(top));
}

void ReceiveLog::rewrap()
{
    const quint64 band = bandFor(viewport()->width() - TextLeft() - SideMargin, d->glyphs.widestAdvance());
    if (band != d->layout.band()) {
        const qint64 top = topOffset();
        d->layout.setBand(d->store, band);
        if (!d->hexView)
            d->topRow = RowOfOffset(top);
    }
    setTopRow(d->atEnd ? maxTopRow() : d->topRow);
}

qint64 ReceiveLog::pageRows() const
{
    return std::max(1, (viewport()->height() - TopMargin) / d->currentRowHeight());
}

qint64 ReceiveLog::maxTopRow() const { return std::max<qint64>(0, TotalRows() - pageRows()); }

void ReceiveLog::setTopRow(qint64 row)
{
    const qint64 maxTop = maxTopRow();
    d->topRow = std::clamp<qint64>(row, 0, maxTop);
    d->atEnd = d->topRow >= maxTop;
    syncScrollBar();
    viewport()->update();
}

void ReceiveLog::syncScrollBar()
{
    const qint64 maxTop = maxTopRow();
    d->rowsPerStep = maxTop / INT_MAX + 1;
    QScrollBar *bar = verticalScrollBar();
    d->syncingScrollBar = true;
    bar->setRange(0, int(maxTop / d->rowsPerStep));
    bar->setPageStep(int(std::max<qint64>(1, pageRows() / d->rowsPerStep)));
    bar->setSingleStep(1);
    bar->setValue(int(d->topRow / d->rowsPerStep));
    d->syncingScrollBar = false;
}

void ReceiveLog::scrollContentsBy(int, int)
{
    if (d->syncingScrollBar)
        return;
    const QScrollBar *bar = verticalScrollBar();
    const qint64 maxTop = maxTopRow();
    d->topRow = bar->value() >= bar->maximum() ? maxTop : std::min(qint64(bar->value()) * d->rowsPerStep, maxTop);
    d->atEnd = d->topRow >= maxTop;
    viewport()->update();
}

void ReceiveLog::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    rewrap();
    UpdateHexScrollBar();
    PlaceChildren();
}

void ReceiveLog::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        rebuildGlyphs();
    else if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

bool ReceiveLog::HexView() const { return d->hexView; }

void ReceiveLog::SetHexView(bool on)
{
    if (on == d->hexView)
        return;
    // Hex rows start at multiples of 16; back in the text, the byte that was at the
    // top before comes back to the top, as long as the view did not move meanwhile.
    qint64 top = topOffset();
    if (!on && d->textTopByte >= 0 && d->textTopByte / ReceiveLogHex::BytesPerRow == d->topRow)
        top = d->textTopByte;
    d->textTopByte = on ? top : -1;
    const bool atEnd = d->atEnd;
    d->hexView = on;
    UpdateHexScrollBar();
    setTopRow(atEnd ? maxTopRow() : RowOfOffset(top));
}

void ReceiveLog::UpdateHexScrollBar()
{
    QScrollBar *bar = horizontalScrollBar();
    if (!d->hexView) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bar->setValue(0);
        return;
    }
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    const int width = ReceiveLogHex::Columns * d->hexCell + 2 * SideMargin;
    bar->setRange(0, std::max(0, width - viewport()->width()));
    bar->setPageStep(viewport()->width());
    bar->setSingleStep(d->hexCell);
}

bool ReceiveLog::TimeStampsShown() const { return d->stampsShown; }

void ReceiveLog::SetTimeStampsShown(bool shown)
{
    if (shown == d->stampsShown)
        return;
    d->stampsShown = shown;
    rebuildGlyphs();
}

qint64 ReceiveLog::LineTimeStamp(qint64 line) const { return d->stamps.Stamp(line); }

void ReceiveLog::PlaceChildren()
{
    const QRect area = viewport()->geometry();
    if (d->findBar->isVisible()) {
        const int height = d->findBar->sizeHint().height();
        d->findBar->setGeometry(area.left(), area.bottom() + 1, area.width(), height);
    }
    d->logMark->move(viewport()->width() - d->logMark->width() - 2, 1);
}
