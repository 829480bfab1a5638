#pragma once

#include "serial/ModemLines.h"

#include <QWidget>

class BoardController;
class QLabel;
class QTimer;
enum class LineState;

// CTS, DSR, DCD and RI of the open line, four small marks at the right end of the
// menu bar (where they move no control): a line that is up is drawn in its colour,
// one that is down greyed. Read every 100 ms, only while the line is open and has
// modem lines; hidden otherwise (a pseudo-terminal has none, nor has raw TCP, and a
// network server shows them once it has told their state).
class ModemStatusView : public QWidget {
    Q_OBJECT
public:
    static constexpr int PollMs = 100;

    ModemStatusView(BoardController &controller, QWidget *parent = nullptr);

    bool Polling() const;
    // The state the marks show.
    ModemStatus Shown() const { return m_shown; }

private:
    void LineStateReaction(LineState state);
    void Poll();

    BoardController &m_controller;
    QTimer *m_timer = nullptr;
    QLabel *m_cts = nullptr;
    QLabel *m_dsr = nullptr;
    QLabel *m_dcd = nullptr;
    QLabel *m_ri = nullptr;
    ModemStatus m_shown;
};
