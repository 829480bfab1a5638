#pragma once

#include <QRect>
#include <QScrollBar>

// A scroll bar that repaints only when what it shows changes: a log that grows
// moves its range on every append, while the handle moves by a pixel only now and
// then, and a repaint of the bar for nothing costs more than the append itself.
class ReceiveLogScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit ReceiveLogScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    // Sets range, page step and value at once, judging only the end result: a new
    // range alone may leave the handle off the end for a moment, which is no
    // reason to repaint.
    void SetAll(int maximum, int pageStep, int value);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // What the bar's picture depends on among its values: where the handle is and
    // whether it sits at either end (where styles grey out the arrow) or has no
    // room to move at all.
    struct Look {
        QRect handle;
        bool atMinimum = false;
        bool atMaximum = false;
        bool noRange = false;
        bool operator==(const Look &) const = default;
    };
    Look CurrentLook() const;
    void UpdateIfChanged(SliderChange change);

    Look m_painted;
    bool m_hasPainted = false;
    bool m_settingAll = false;
    bool m_changedWhileSetting = false;
};
