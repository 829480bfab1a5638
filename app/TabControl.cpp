#include "app/TabControl.h"

#include "app/TabPage.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QTabBar>
#include <QWheelEvent>

namespace {

// Tabs of one height that share the row's width equally.
class TabRow : public QTabBar {
public:
    TabRow(int height, QWidget *parent) : QTabBar(parent), m_height(height)
    {
        setExpanding(false);
        setUsesScrollButtons(false);
        setElideMode(Qt::ElideNone);
    }

protected:
    QSize tabSizeHint(int index) const override
    {
        const int rowWidth = parentWidget() ? parentWidget()->width() : width();
        const int tabs = qMax(1, count());
        // The first tabs take the pixels that do not divide evenly.
        const int tabWidth = rowWidth / tabs + (index < rowWidth % tabs ? 1 : 0);
        return {tabWidth, m_height};
    }
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

    // A stray turn of the wheel over the row would make another tab current and
    // run its reaction (opening the line, or a read-back over unsaved edits):
    // only a click, the keyboard and the program itself switch tabs.
    void wheelEvent(QWheelEvent *event) override { event->ignore(); }

private:
    int m_height;
};

// Gives the pages the whole width of the control and lets them start at a fixed
// distance from its top, whatever the style's own frame around the pages.
class PageAreaStyle : public QProxyStyle {
public:
    PageAreaStyle(int pageTop, QObject *owner)
        : QProxyStyle(QStyleFactory::create(QApplication::style()->name())),
          m_pageTop(pageTop)
    {
        setParent(owner);
    }

    QRect subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const override
    {
        if (element == SE_TabWidgetTabContents && widget)
            return QRect(0, m_pageTop, widget->width(), widget->height() - m_pageTop);
        return QProxyStyle::subElementRect(element, option, widget);
    }

private:
    int m_pageTop;
};

}  // namespace

TabControl::TabControl(int rowHeight, int pageTop, QWidget *parent) : QTabWidget(parent), m_pageTop(pageTop)
{
    setStyle(new PageAreaStyle(pageTop, this));
    setTabBar(new TabRow(rowHeight, this));
    // The pages lie above the row of tabs where they overlap it.
    if (auto *pages = findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
        pages->raise();
}

TabControl::~TabControl()
{
    // Pages taken away as the control goes make no page current on the way.
    disconnect(this, &QTabWidget::currentChanged, nullptr, nullptr);
}

void TabControl::mousePressEvent(QMouseEvent *event)
{
    // A press that a page let through and that falls on a tab selects that tab.
    const QPoint onBar = tabBar()->mapFrom(this, event->position().toPoint());
    const int index = tabBar()->rect().contains(onBar) ? tabBar()->tabAt(onBar) : -1;
    if (index >= 0 && event->button() == Qt::LeftButton) {
        setCurrentIndex(index);
        event->accept();
        return;
    }
    QTabWidget::mousePressEvent(event);
}

void TabControl::resizeEvent(QResizeEvent *event)
{
    // The tabs share the control's width, which the row does not watch: it is told
    // to measure its tabs again before it is placed for the new width.
    tabBar()->setElideMode(tabBar()->elideMode());
    QTabWidget::resizeEvent(event);
}

void TabControl::TabSelectReaction()
{
    // The page's reaction may hold the thread for a while; the page that has just
    // become current is drawn first, so that the operator sees where they are.
    repaint();
    if (auto *page = qobject_cast<TabPage *>(currentWidget()))
        page->Entered();
}
