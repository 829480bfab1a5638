#include "app/WindowGrowth.h"

#include "app/Form1.h"

#include <QEvent>
#include <QWidget>

#include <cmath>
#include <vector>

namespace {

int Share(int extra, double share)
{
    return int(std::floor(extra * share));
}

// Places the controls again whenever the area is resized.
class AreaGrowth : public QObject {
public:
    AreaGrowth(QWidget *area, QSize firstSize, const QList<std::pair<QWidget *, EdgeShares>> &controls)
        : QObject(area),
          m_firstSize(firstSize)
    {
        for (const auto &[control, shares] : controls) {
            if (control)
                m_controls.push_back({control, control->geometry(), shares});
        }
        area->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            const QSize size = static_cast<QWidget *>(watched)->size();
            const QSize extra(std::max(0, size.width() - m_firstSize.width()),
                              std::max(0, size.height() - m_firstSize.height()));
            for (const Control &control : m_controls)
                control.widget->setGeometry(GrownRect(control.first, control.shares, extra));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    struct Control {
        QWidget *widget;
        QRect first;
        EdgeShares shares;
    };
    QSize m_firstSize;
    std::vector<Control> m_controls;
};

}  // namespace

QRect GrownRect(const QRect &first, const EdgeShares &shares, QSize extra)
{
    const int left = first.left() + Share(extra.width(), shares.left);
    const int top = first.top() + Share(extra.height(), shares.top);
    const int right = first.left() + first.width() + Share(extra.width(), shares.right);
    const int bottom = first.top() + first.height() + Share(extra.height(), shares.bottom);
    return QRect(left, top, right - left, bottom - top);
}

void GrowWithArea(QWidget *area, QSize firstSize, const QList<std::pair<QWidget *, EdgeShares>> &controls)
{
    new AreaGrowth(area, firstSize, controls);
}

void GrowWithWindow(Form1 &form)
{
    QWidget *client = form.centralWidget();
    auto named = [client](const char *name) { return client->findChild<QWidget *>(QLatin1String(name)); };
    const EdgeShares widens{0, 1, 0, 0};
    const EdgeShares fills{0, 1, 0, 1};
    const EdgeShares followsRightEdge{1, 1, 0, 0};
    // The left status line takes the first half of the extra width, the right one
    // the rest; both keep their height at the bottom.
    const EdgeShares leftStatus{0, 0.5, 1, 1};
    const EdgeShares rightStatus{0.5, 1, 1, 1};
    // The client area's first size is its smallest.
    GrowWithArea(client, client->minimumSize(),
                 {{named("Line1"), widens},
                  {named("SSTab1"), fills},
                  {named("Text2"), leftStatus},
                  {named("Text3"), rightStatus},
                  {named("Frame2"), widens},
                  {named("Text1"), widens},
                  // The send options' button stays at the entry's right end; the
                  // progress of a file widens with the entry, its Cancel follows.
                  {named("SendOptions"), followsRightEdge},
                  {named("SendProgress"), widens},
                  {named("SendCancel"), followsRightEdge},
                  {named("Text5"), fills}});
}
