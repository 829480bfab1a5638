#pragma once

#include "app/Controls.h"

#include <QWidget>

class BoardController;

// The row of tabs is 520 twips high; the highest control on any page begins at
// 420 twips, so the pages start there and overlap the bottom of the row a little.
inline constexpr int TabRowTwips = 520;
inline constexpr int PageTopTwips = 420;

// One page of the main window's tab control: it builds and owns its controls and
// their reactions, which read the controls, call the controller and write the
// result back. It reacts itself to its tab becoming current.
class TabPage : public QWidget {
    Q_OBJECT
public:
    explicit TabPage(BoardController &controller, QWidget *parent = nullptr);

    // The page's tab has just become current; the page is drawn already.
    virtual void Entered() { }

protected:
    // Where the page's controls go: their positions count from the tab control's
    // top edge, as the pages' tables give them.
    Container Area() { return Container{this, PageTopTwips}; }

    BoardController &m_controller;
};
