#pragma once

#include <QObject>

class BoardController;
class QAction;
class QMenu;
class QMenuBar;
enum class LineState;
struct Outcome;

// The "Line" menu: DTR and RTS toggles and "Send Break" (250 ms) for the open line,
// as the controller's line actions: the window runs on while each waits for the
// line's confirmation, the operator's input held and Esc stopping it. Opening
// raises DTR and lowers RTS, and the toggles show that; while the line is closed,
// or has no modem lines (a pseudo-terminal, raw TCP), they are disabled and their
// tooltip says why.
class LineMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int BreakMs = 250;

    LineMenu(BoardController &controller, QMenuBar *bar, QWidget *messageParent);

    QMenu *Menu() const { return m_menu; }
    QAction *DtrItem() const { return m_dtr; }
    QAction *RtsItem() const { return m_rts; }
    QAction *BreakItem() const { return m_break; }
    // From Send Break until the break has ended.
    bool BreakHeld() const { return m_breaking; }

private:
    void LineStateReaction(LineState state);
    void SetLine(QAction *item, bool up);
    void SendBreak();
    void Enable(bool enabled, const QString &reason);
    void Report(const QString &what, const Outcome &outcome);

    BoardController &m_controller;
    QWidget *m_messageParent;
    QMenu *m_menu = nullptr;
    QAction *m_dtr = nullptr;
    QAction *m_rts = nullptr;
    QAction *m_break = nullptr;
    bool m_breaking = false;
    bool m_wasOpen = false;
};
