#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QByteArrayView>
#include <QPointF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
struct ByteArrival;

// The receive log: a read-only view of everything the board sent. It keeps the
// received characters once, as Latin-1 bytes, and lays out only what is visible,
// so appending costs the same however long the log has grown.
//
// Beside the text it offers, from its context menu and keys: a hex view, a time
// stamp for each line, a find bar along its bottom edge, and a copy of what
// arrives into a file, marked in its top right corner while on.
class ReceiveLog : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReceiveLog(QWidget *parent = nullptr);
    ~ReceiveLog() override;

    // Appends characters exactly as received; their lines are stamped with now.
    void Append(QByteArrayView bytes);
    // The same, each line stamped with when its first byte arrived.
    void Append(QByteArrayView bytes, const std::vector<ByteArrival> &arrivals);
    // Empties the log.
    void Clear();
    // The log's whole text, exactly as received since start or the last clear.
    QByteArray Text() const;
    qsizetype Size() const;

    // Bytes [from, to) of the log.
    QByteArray TextRange(qsizetype from, qsizetype to) const;
    // The selection as byte offsets: [selectionStart(), selectionEnd()).
    qsizetype SelectionStart() const;
    qsizetype SelectionEnd() const;
    bool HasSelection() const { return SelectionStart() != SelectionEnd(); }
    QByteArray SelectedText() const;
    // Selects from anchor to position (either order); positions are clamped to the log.
    void SetSelection(qsizetype anchor, qsizetype position);
    // Writes the whole log, bytes exactly, to a file; on failure says why in *error.
    bool SaveTo(const QString &path, QString *error = nullptr) const;

    // Where the view stands, in rows of the wrapped text.
    qint64 LineCount() const;
    qint64 RowCount() const;
    qint64 TopRow() const;
    // The first byte shown at the top of the view.
    qsizetype TopOffset() const;
    // Whether the view shows the end of the log, and so follows what arrives.
    bool IsAtEnd() const;
    // The byte offset a click at this viewport position would put the caret at.
    qsizetype OffsetAt(QPointF viewportPosition) const;

    // Rows of bytes in hex and as text, 16 a row when the width takes them, else 8;
    // toggling keeps the top byte in view.
    bool HexView() const;
    void SetHexView(bool on);
    int HexBytesPerRow() const;

    // Long lines break at blanks to fit the width (the default); without wrapping
    // they run on and the view scrolls sideways.
    bool WordWrap() const;
    void SetWordWrap(bool on);

    // Each line's arrival time, shown in a gutter when asked; kept for every line.
    bool TimeStampsShown() const;
    void SetTimeStampsShown(bool shown);
    // When the line's first byte was appended, in ms since the epoch; -1 for none yet.
    qint64 LineTimeStamp(qint64 line) const;

    // The find bar: finding goes on in slices, so the receive poll keeps running;
    // FindDone reports the outcome, and a found match is selected and shown.
    void ShowFindBar();
    void HideFindBar();
    bool FindBarShown() const;
    void Find(const QByteArray &needle, bool matchCase, bool backward);
    // Matches of the find bar's text in the whole log; -1 while counting.
    qint64 MatchCount() const;

    // Appends every byte received from now on to the file, until StopLogging.
    bool StartLogging(const QString &path, QString *error = nullptr);
    void StopLogging();
    bool IsLogging() const;
    QString LoggingPath() const;

signals:
    void FindDone(bool found);
    void MatchesCounted(qint64 count);
    // Logging ended by itself; the message says why.
    void LoggingFailed(const QString &message);

public slots:
    void SelectAll();
    // Puts the selected bytes on the clipboard as Latin-1 text.
    void Copy() const;
    void SaveAs();
    void LogToFile();
    void FindNext();
    void FindPrevious();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    friend class ReceiveLogFindBar;
    void RebuildGlyphs();
    qint64 TotalRows() const;
    qint64 RowOfOffset(qint64 offset) const;
    qint64 RowStartOffset(qint64 row) const;
    int TextLeft() const;
    void UpdateGutter();
    // The width rules (ReceiveLogWidth.cpp): the band rows wrap at, the bytes a hex
    // row holds, and the horizontal scroll bar of whatever does not fit.
    quint64 CurrentBand() const;
    int HexRowFit() const;
    void FitHexRows();
    bool HexTopIsTextTop() const;
    int TextScroll() const;
    void UpdateHorizontalScrollBar();
    // Without wrapping, scrolls sideways as far as it takes to show the byte.
    void ScrollSidewaysTo(qint64 offset);
    void PlaceChildren();
    void PaintText(QPainter &painter, qint64 firstRow, int top, int bottom);
    void PaintHex(QPainter &painter, qint64 firstRow, int top, int bottom);
    void RepaintAll();
    void RepaintAppended(qint64 oldLastRow);
    void ShowFrame();
    void ScrollIntoView(qint64 offset);
    void StartFindJob(const QByteArray &needle, bool matchCase, bool backward);
    void RunFindSlice();
    void StartCount();
    void RunCountSlice();
    void OnLoggingFailed(const QString &message);
    void Rewrap();
    qint64 PageRows() const;
    qint64 MaxTopRow() const;
    void SetTopRow(qint64 row);
    void SyncScrollBar();

    struct Impl;
    std::unique_ptr<Impl> d;
};
