#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QByteArrayView>
#include <QPointF>
#include <QString>

#include <memory>

// The receive log: a read-only view of everything the board sent. It keeps the
// received characters once, as Latin-1 bytes, and lays out only what is visible,
// so appending costs the same however long the log has grown.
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

public slots:
    void selectAll();
    // Puts the selected bytes on the clipboard as Latin-1 text.
    void copy() const;
    void saveAs();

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
    void rebuildGlyphs();
    void rewrap();
    qint64 pageRows() const;
    qint64 maxTopRow() const;
    void setTopRow(qint64 row);
    void syncScrollBar();

    struct Impl;
    std::unique_ptr<Impl> d;
};
