#include "app/receivelog/ReceiveLog.h"

#include "app/receivelog/ReceiveLogAccessible.h"
#include "app/receivelog/ReceiveLogGlyphs.h"
#include "app/receivelog/ReceiveLogLayout.h"
#include "app/receivelog/ReceiveLogStore.h"

#include <QAccessible>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>

#include <climits>
#include <cmath>

namespace {
constexpr int SideMargin = 3;
constexpr int TopMargin = 1;

// Row band in 1/64 pixel: the text width less the widest symbol, so that a row's
// last character always ends inside the view.
quint64 bandFor(int viewportWidth, quint64 widest)
{
    const quint64 textWidth = quint64(std::max(0, viewportWidth - 2 * SideMargin)) * 64;
    return textWidth > 2 * widest ? textWidth - widest : widest;
}
}  // namespace

struct ReceiveLog::Impl {
    ReceiveLogStore store;
    ReceiveLogLayout layout;
    ReceiveLogGlyphs glyphs;
    int rowHeight = 1;
    int ascent = 0;
    qint64 topRow = 0;
    bool atEnd = true;
    qint64 anchor = 0;
    qint64 position = 0;
    bool selecting = false;
    bool syncingScrollBar = false;
    // Rows per scroll bar step, above 1 only once the rows outgrow an int.
    qint64 rowsPerStep = 1;
    // Glyphs of one row, one list per font and selected state; kept to reuse memory.
    std::vector<QList<quint32>> rowGlyphs;
    std::vector<QList<QPointF>> rowPositions;
};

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
    if (d->atEnd)
        d->topRow = maxTopRow();
    syncScrollBar();
    // Only the open line and what follows it changed.
    if (d->layout.firstRowOfLine(d->store, oldLines - 1) <= d->topRow + pageRows())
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
    d->topRow = 0;
    d->atEnd = true;
    d->anchor = d->position = 0;
    d->selecting = false;
    syncScrollBar();
    viewport()->update();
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
    if (hasSelection())
        QGuiApplication::clipboard()->setText(QString::fromLatin1(selectedText()));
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
qint64 ReceiveLog::rowCount() const { return d->layout.rowCount(); }
qint64 ReceiveLog::topRow() const { return d->topRow; }
bool ReceiveLog::isAtEnd() const { return d->topRow >= maxTopRow(); }

qsizetype ReceiveLog::topOffset() const
{
    const ReceiveLogLayout::Row row = d->layout.rowAt(d->store, d->topRow);
    return d->layout.rowStart(d->store, row.line, row.rowInLine);
}

qsizetype ReceiveLog::offsetAt(QPointF viewportPosition) const
{
    const qint64 row = d->topRow + qint64(std::floor((viewportPosition.y() - TopMargin) / d->rowHeight));
    if (row < 0)
        return 0;
    if (row >= d->layout.rowCount())
        return d->store.size();
    const double target = (viewportPosition.x() - SideMargin) * 64;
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
    const size_t lists = d->glyphs.fonts().size() * 2;
    d->rowGlyphs.assign(lists, {});
    d->rowPositions.assign(lists, {});
    d->layout.reset(d->store, d->glyphs.advances(), bandFor(viewport()->width(), d->glyphs.widestAdvance()));
    setTopRow(d->atEnd ? maxTopRow() : d->layout.rowOfOffset(d->store, top));
}

void ReceiveLog::rewrap()
{
    const quint64 band = bandFor(viewport()->width(), d->glyphs.widestAdvance());
    if (band != d->layout.band()) {
        const qint64 top = topOffset();
        d->layout.setBand(d->store, band);
        d->topRow = d->layout.rowOfOffset(d->store, top);
    }
    setTopRow(d->atEnd ? maxTopRow() : d->topRow);
}

qint64 ReceiveLog::pageRows() const
{
    return std::max(1, (viewport()->height() - TopMargin) / d->rowHeight);
}

qint64 ReceiveLog::maxTopRow() const { return std::max<qint64>(0, d->layout.rowCount() - pageRows()); }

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
}

void ReceiveLog::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        rebuildGlyphs();
    else if (event->type() == QEvent::PaletteChange)
        viewport()->update();
}

void ReceiveLog::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    painter.fillRect(viewport()->rect(), palette().color(group, QPalette::Base));
    const QColor textColour = palette().color(group, QPalette::Text);
    const QColor selectedColour = palette().color(group, QPalette::HighlightedText);
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const qint64 selFrom = selectionStart();
    const qint64 selTo = selectionEnd();
    const quint32 lineEndWidth = d->layout.advance(' ');
    const int bottom = viewport()->height();
    const auto &fonts = d->glyphs.fonts();
    int y = TopMargin;

    d->layout.visitRows(d->store, d->topRow, [&](const ReceiveLogLayout::RowSpan &row) {
        if (y >= bottom)
            return false;
        for (auto &list : d->rowGlyphs)
            list.clear();
        for (auto &list : d->rowPositions)
            list.clear();
        quint64 x = 0;
        qint64 selX0 = -1;
        qint64 selX1 = -1;
        for (qint64 p = row.from; p < row.to; ++p) {
            const char byte = d->store.at(p);
            const quint32 advance = d->layout.advance(byte);
            const bool selected = p >= selFrom && p < selTo;
            if (selected) {
                if (selX0 < 0)
                    selX0 = qint64(x);
                selX1 = qint64(x + advance);
            }
            if (const int font = d->glyphs.fontOf(byte); font >= 0) {
                const size_t list = size_t(font) * 2 + (selected ? 1 : 0);
                d->rowGlyphs[list].append(d->glyphs.glyphOf(byte));
                d->rowPositions[list].append(QPointF(x / 64.0, 0));
            }
            x += advance;
        }
        // A selected line end shows as a blank's width of highlight after the row.
        if (row.lastOfLine && row.line + 1 < d->store.lineCount() && selFrom < d->store.lineEnd(row.line) &&
            selTo > row.to) {
            if (selX0 < 0)
                selX0 = qint64(x);
            selX1 = qint64(x + lineEndWidth);
        }
        if (selX0 >= 0)
            painter.fillRect(QRectF(SideMargin + selX0 / 64.0, y, (selX1 - selX0) / 64.0, d->rowHeight), highlight);
        const QPointF origin(SideMargin, y + d->ascent);
        for (size_t list = 0; list < d->rowGlyphs.size(); ++list) {
            if (d->rowGlyphs[list].isEmpty())
                continue;
            QGlyphRun run;
            run.setRawFont(fonts[list / 2]);
            run.setGlyphIndexes(d->rowGlyphs[list]);
            run.setPositions(d->rowPositions[list]);
            painter.setPen(list % 2 ? selectedColour : textColour);
            painter.drawGlyphRun(origin, run);
        }
        y += d->rowHeight;
        return true;
    });
}

void ReceiveLog::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy)
        copy();
    else if (event == QKeySequence::SelectAll)
        selectAll();
    else if (event == QKeySequence::MoveToStartOfDocument)
        setTopRow(0);
    else if (event == QKeySequence::MoveToEndOfDocument)
        setTopRow(maxTopRow());
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void ReceiveLog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qint64 offset = offsetAt(event->position());
    if (!(event->modifiers() & Qt::ShiftModifier))
        d->anchor = offset;
    d->position = offset;
    d->selecting = true;
    viewport()->update();
}

void ReceiveLog::mouseMoveEvent(QMouseEvent *event)
{
    if (!d->selecting || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past the top or bottom edge scrolls on.
    if (event->position().y() < 0)
        setTopRow(d->topRow - 1);
    else if (event->position().y() >= viewport()->height())
        setTopRow(d->topRow + 1);
    d->position = offsetAt(event->position());
    viewport()->update();
}

void ReceiveLog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        d->selecting = false;
}

void ReceiveLog::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A double click selects the line under the pointer.
    const qint64 line = d->store.lineOf(offsetAt(event->position()));
    setSelection(d->store.lineStart(line), d->store.lineContentEnd(line));
}

void ReceiveLog::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("Copy"), this, &ReceiveLog::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction *selectAllAction = menu.addAction(tr("Select All"), this, &ReceiveLog::selectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    menu.addSeparator();
    menu.addAction(tr("Save As…"), this, &ReceiveLog::saveAs);
    menu.exec(event->globalPos());
}
