#pragma once

#include "serial/SerialCodes.h"

#include <QObject>

class BoardController;
class QAction;
class QMenu;
class QMenuBar;
class QTimer;
enum class LineState;

// The "Line" menu: DTR and RTS toggles and "Send Break" (250 ms) for the open line,
// through the serial component. Opening raises DTR and lowers RTS, and the toggles
// show that; while the line is closed, or has no modem lines (a pseudo-terminal,
// raw TCP), they are disabled and their tooltip says why.
class LineMenu : public QObject {
    Q_OBJECT
public:
    static constexpr int BreakMs = 250;

    LineMenu(BoardController &controller, QMenuBar *bar, QWidget *messageParent);

    QMenu *Menu() const { return m_menu; }
    QAction *DtrItem() const { return m_dtr; }
    QAction *RtsItem() const { return m_rts; }
    QAction *BreakItem() const { return m_break; }
    bool BreakHeld() const;

private:
    void LineStateReaction(LineState state);
    void SetLine(QAction *item, bool up);
    void SendBreak();
    void EndBreak();
    void Enable(bool enabled, const QString &reason);
    void Report(const QString &what, SerialCode code);

    BoardController &m_controller;
    QWidget *m_messageParent;
    QMenu *m_menu = nullptr;
    QAction *m_dtr = nullptr;
    QAction *m_rts = nullptr;
    QAction *m_break = nullptr;
    QTimer *m_breakTimer = nullptr;
    bool m_wasOpen = false;
};
