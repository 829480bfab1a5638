#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QByteArrayView>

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

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
