#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QByteArrayView>
#include <QPointF>
#include <QString>

#include <memory>

class QPainter;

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

    // Appends characters exactly as received.
    void append(QByteArrayView bytes);
    // Empties the log.
    void clear();
    // The log's whole text, exactly as received since start or the last clear.
    QByteArray text() const;
    qsizetype size() const;

    // Bytes [from, to) of the log.
    QByteArray textRange(qsizetype from, qsizetype to) const;
    // The selection as byte offsets: [selectionStart(), selectionEnd()).
    qsizetype selectionStart() const;
    qsizetype selectionEnd() const;
    bool hasSelection() const { return selectionStart() != selectionEnd(); }
    QByteArray selectedText() const;
    // Selects from anchor to position (either order); positions are clamped to the log.
    void setSelection(qsizetype anchor, qsizetype position);
    // Writes the whole log, bytes exactly, to a file; on failure says why in *error.
    bool saveTo(const QString &path, QString *error = nullptr) const;

    // Where the view stands, in rows of the wrapped text.
    qint64 lineCount() const;
    qint64 rowCount() const;
    qint64 topRow() const;
    // The first byte shown at the top of the view.
    qsizetype topOffset() const;
    // Whether the view shows the end of the log, and so follows what arrives.
    bool isAtEnd() const;
    // The byte offset a click at this viewport position would put the caret at.
    qsizetype offsetAt(QPointF viewportPosition) const;

    // 16 bytes a row in hex and as text; toggling keeps the top byte in view.
    bool HexView() const;
    void SetHexView(bool on);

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
    void selectAll();
    // Puts the selected bytes on the clipboard as Latin-1 text.
    void copy() const;
    void saveAs();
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
    void rebuildGlyphs();
    qint64 TotalRows() const;
    qint64 RowOfOffset(qint64 offset) const;
    qint64 RowStartOffset(qint64 row) const;
    int TextLeft() const;
    void UpdateGutter();
    void UpdateHexScrollBar();
    void PlaceChildren();
    void PaintText(QPainter &painter);
    void PaintHex(QPainter &painter);
    void ScrollIntoView(qint64 offset);
    void StartFindJob(const QByteArray &needle, bool matchCase, bool backward);
    void RunFindSlice();
    void StartCount();
    void RunCountSlice();
    void OnLoggingFailed(const QString &message);
    void rewrap();
    qint64 pageRows() const;
    qint64 maxTopRow() const;
    void setTopRow(qint64 row);
    void syncScrollBar();

    struct Impl;
    std::unique_ptr<Impl> d;
};
