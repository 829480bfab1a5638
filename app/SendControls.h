#pragma once

#include "app/Controls.h"
#include "device/SendOptions.h"

#include <QObject>

#include <optional>
#include <string>

class BoardController;
class FileSender;
class QAction;
class QProgressBar;
class QPushButton;
class QToolButton;

// What goes with the command entry: a small menu button at the entry's right end
// holds the send options (a line end, escapes, kept in their own file) and
// "Send File…"; while a file goes out a progress bar and Cancel show in the free
// strip under the entry. None of them moves a control of the tab.
class SendControls : public QObject {
    Q_OBJECT
public:
    // `frame` is the "RS232 Tx" frame; the options are read from `optionsPath`.
    SendControls(BoardController &controller, const Container &frame, QWidget *messageParent,
                 QString optionsPath = SendOptionsFilePath());

    const SendOptions &Options() const { return m_options; }
    void SetOptions(const SendOptions &options);

    // The bytes Enter sends for the entry's text; a malformed escape is said in a
    // message and gives nullopt (nothing is sent).
    std::optional<std::string> EntryBytes(const QString &text);

    // Sends the file as "Send File…" does after its dialog; false when it did not
    // start (the message said why).
    bool SendFile(const QString &path);
    FileSender &Sender() const { return *m_sender; }

    QToolButton *OptionsButton() const { return m_button; }
    QProgressBar *Progress() const { return m_progress; }
    QPushButton *CancelButton() const { return m_cancel; }
    QAction *LineEndItem(LineEnd end) const;
    QAction *EscapesItem() const { return m_escapes; }
    QAction *SendFileItem() const { return m_sendFile; }

private:
    void ShowOptions();
    void OptionsChosen();
    void ChooseFile();
    void Finished(bool completed, const QString &error);

    BoardController &m_controller;
    QWidget *m_messageParent;
    QString m_optionsPath;
    SendOptions m_options;
    FileSender *m_sender = nullptr;
    QToolButton *m_button = nullptr;
    QAction *m_lineEnds[4] = {};
    QAction *m_escapes = nullptr;
    QAction *m_sendFile = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_cancel = nullptr;
};
