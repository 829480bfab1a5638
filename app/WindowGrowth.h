#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <utility>

class Form1;
class QWidget;

// How a control follows its window beyond the window's first size: the share of
// the extra width by which its left and its right edge move, and of the extra
// height by which its top and its bottom edge move. All zero: it stays as it is.
struct EdgeShares {
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

// A control's rectangle when its container is `extra` larger than at first; an
// extra of nothing gives the first rectangle itself.
QRect GrownRect(const QRect &first, const EdgeShares &shares, QSize extra);

// Takes each control's geometry as it is now as the one at `area`'s first size;
// from then on each control follows `area` by its shares whenever the area is
// resized. A size below the first one grows nothing.
void GrowWithArea(QWidget *area, QSize firstSize, const QList<std::pair<QWidget *, EdgeShares>> &controls);

// The main window's rule: the tab area takes the extra room, and on the Commands
// tab the receive log below the command entry with it, which only widens; the
// status lines stay at the bottom and share the width; the other pages stay as
// they are at the top left.
void GrowWithWindow(Form1 &form);
