#pragma once

#include <QTabWidget>

// The four-tab container of the main window: one row of equally wide tabs of a
// fixed height across the top, and pages that share the tab control's own
// coordinates. The pages begin pageTop pixels below the control's top edge, which
// may lie inside the row of tabs, so that controls placed a little into the row
// are drawn whole; a click on the part of a tab that a page overlaps still
// selects the tab.
class TabControl : public QTabWidget {
    Q_OBJECT
public:
    TabControl(int rowHeight, int pageTop, QWidget *parent = nullptr);
    ~TabControl() override;

    int PageTop() const { return m_pageTop; }

    // A tab has become current: its page, drawn first, reacts to it (TabPage).
    void TabSelectReaction();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_pageTop;
};
