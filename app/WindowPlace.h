#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class Form1;

// What the console keeps of its window between runs, in a small text file of its
// own beside the port map (never in "Setting.ini", whose records are fixed):
//
//   # Vantrelo's window, written when it closes.
//   geometry=X,Y,WIDTH,HEIGHT
//   word-wrap=on
//
// Lines it does not know are passed over; a geometry that does not read as four
// numbers with a positive size counts as none.
struct WindowPlace {
    std::optional<QRect> geometry;  // the window's place and size, its frame left out
    bool wordWrap = true;  // the receive log breaks long lines
};

// "<config>/vantrelo/window", <config> being $XDG_CONFIG_HOME or ~/.config.
QString WindowPlaceFilePath();

WindowPlace ParseWindowPlace(const QByteArray &text);
QByteArray WindowPlaceText(const WindowPlace &place);
// An absent or unreadable file gives the defaults.
WindowPlace ReadWindowPlace(const QString &path);
bool WriteWindowPlace(const QString &path, const WindowPlace &place);

// Whether a window at `rect` can be reached on one of `screens`: a stretch of its
// top edge, where the title bar is taken, lies on one of them.
bool LiesOnScreens(const QRect &rect, const QList<QRect> &screens);
// Where a window goes that starts at `first`, its smallest size: the saved size,
// no smaller than `first`, at the saved place when that lies on a screen, else at
// the first place. Nothing saved gives `first`.
QRect PlaceWindow(const std::optional<QRect> &saved, const QRect &first, const QList<QRect> &screens);

// The start-up and closing steps of the main window: the file's place, size and
// word wrap applied before the window is shown, and written as they are at close.
void RestoreWindowPlace(Form1 &form);
void SaveWindowPlace(const Form1 &form);
