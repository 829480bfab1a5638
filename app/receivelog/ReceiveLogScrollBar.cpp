#include "app/receivelog/ReceiveLogScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

ReceiveLogScrollBar::ReceiveLogScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{ }

void ReceiveLogScrollBar::SetAll(int maximum, int pageStep, int value, bool later)
{
    m_settingAll = true;
    m_changedWhileSetting = false;
    setRange(0, maximum);
    setPageStep(pageStep);
    setSingleStep(1);
    setValue(value);
    m_settingAll = false;
    if (!m_changedWhileSetting)
        return;
    if (later && m_hasPainted && !isSliderDown())
        m_repaintPending = true;
    else
        UpdateIfChanged(SliderValueChange);
}

void ReceiveLogScrollBar::ShowPending()
{
    if (!m_repaintPending)
        return;
    m_repaintPending = false;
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
    if (!m_hasPainted || isSliderDown() || change == SliderOrientationChange || CurrentLook() != m_painted)
        QScrollBar::sliderChange(change);
}

void ReceiveLogScrollBar::paintEvent(QPaintEvent *event)
{
    m_repaintPending = false;
    QScrollBar::paintEvent(event);
    m_painted = CurrentLook();
    m_hasPainted = true;
}
