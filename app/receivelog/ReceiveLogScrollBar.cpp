#include "app/receivelog/ReceiveLogScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

namespace {
// Pixels around the handle that a style's frame or shadow may reach.
constexpr int HandleMargin = 2;
}  // namespace

ReceiveLogScrollBar::ReceiveLogScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{ }

void ReceiveLogScrollBar::SetAll(int maximum, int pageStep, int value)
{
    m_settingAll = true;
    m_changedWhileSetting = false;
    setRange(0, maximum);
    setPageStep(pageStep);
    setSingleStep(1);
    setValue(value);
    m_settingAll = false;
    if (m_changedWhileSetting)
        UpdateIfChanged(SliderValueChange);
}

ReceiveLogScrollBar::Look ReceiveLogScrollBar::CurrentLook() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            value() <= minimum(), value() >= maximum(), minimum() >= maximum()};
}

void ReceiveLogScrollBar::sliderChange(SliderChange change)
{
    if (m_settingAll && change != SliderOrientationChange)
        m_changedWhileSetting = true;
    else
        UpdateIfChanged(change);
}

void ReceiveLogScrollBar::UpdateIfChanged(SliderChange change)
{
    // Until the bar has been painted, or while it is dragged, Qt's own handling
    // stands; otherwise a change that leaves the picture as painted asks for nothing.
    if (!m_hasPainted || isSliderDown() || change == SliderOrientationChange) {
        QScrollBar::sliderChange(change);
        return;
    }
    const Look now = CurrentLook();
    if (now == m_painted)
        return;
    if (now.atMinimum == m_painted.atMinimum && now.atMaximum == m_painted.atMaximum
        && now.noRange == m_painted.noRange) {
        // Only the handle moved: what changed is where it was and where it is (with
        // the styles' frame around it), not the whole groove.
        update(m_painted.handle.united(now.handle)
                   .adjusted(-HandleMargin, -HandleMargin, HandleMargin, HandleMargin));
        return;
    }
    QScrollBar::sliderChange(change);
}

void ReceiveLogScrollBar::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    m_painted = CurrentLook();
    m_hasPainted = true;
}
