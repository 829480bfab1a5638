/*
 * Puts a drop-down menu of send options on the frame of the command entry and runs the sending of
 * a file from it. A menu choice is read back from the check marks, kept in m_options, shown again
 * and saved to the options file; EntryBytes then encodes what the operator typed by those same
 * options. A file goes from the dialog through SendFile to the FileSender, whose Progress and
 * Finished signals move the bar and put the controls back.
 */
#include "app/SendControls.h"

#include "app/InfoBox.h"
#include "device/BoardController.h"
#include "device/FileSend.h"
#include "serial/Latin1.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>

namespace {

// The three arrays run in parallel, and LineEndItem indexes the actions made from them with
// int(end). So each LineEnd must stand at the position equal to its own number, and a new one
// needs an entry in all three arrays as well as a larger m_lineEnds.
constexpr LineEnd LineEnds[] = {LineEnd::None, LineEnd::Cr, LineEnd::Lf, LineEnd::CrLf};
const char *const LineEndCaptions[] = {"&None", "&CR", "&LF", "CR L&F"};
const char *const LineEndNames[] = {"LineEndNone", "LineEndCr", "LineEndLf", "LineEndCrLf"};

}  // namespace

// Members are initialised in the order the class declares them: m_optionsPath has to stay declared
// before m_options, which is loaded from it. The parameter itself has been moved from by then.
SendControls::SendControls(BoardController &controller, const Container &frame, QWidget *messageParent,
                           QString optionsPath)
    : QObject(frame.widget),
      m_controller(controller),
      m_messageParent(messageParent),
      m_optionsPath(std::move(optionsPath)),
      m_options(LoadSendOptions(m_optionsPath))
{
    // The entry ends at 4935 twips and the frame at 5310: the button fits between.
    m_button = Make<QToolButton>(frame, "SendOptions", 4980, 540, 285, 330);
    m_button->setArrowType(Qt::DownArrow);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setToolTip(QStringLiteral("Send options and Send File"));
    m_button->setFocusPolicy(Qt::NoFocus);
    // QToolButton::setMenu does not take ownership, so the menu gets the button as its parent and
    // is deleted with it.
    auto *menu = new QMenu(m_button);
    menu->setObjectName(QStringLiteral("SendMenu"));
    QMenu *lineEnd = menu->addMenu(QStringLiteral("Line &End"));
    // An action group is exclusive by default: ticking one line end unticks the other three.
    auto *group = new QActionGroup(this);
    for (int i = 0; i < 4; ++i) {
        m_lineEnds[i] = lineEnd->addAction(QString::fromLatin1(LineEndCaptions[i]));
        m_lineEnds[i]->setObjectName(QString::fromLatin1(LineEndNames[i]));
        m_lineEnds[i]->setCheckable(true);
        group->addAction(m_lineEnds[i]);
        connect(m_lineEnds[i], &QAction::triggered, this, &SendControls::OptionsChosen);
    }
    m_escapes = menu->addAction(QStringLiteral("&Escapes (\\r \\n \\t \\\\ \\xHH)"));
    m_escapes->setObjectName(QStringLiteral("Escapes"));
    m_escapes->setCheckable(true);
    connect(m_escapes, &QAction::triggered, this, &SendControls::OptionsChosen);
    menu->addSeparator();
    m_sendFile = menu->addAction(QStringLiteral("Send &File\u2026"));
    m_sendFile->setObjectName(QStringLiteral("SendFile"));
    connect(m_sendFile, &QAction::triggered, this, &SendControls::ChooseFile);
    m_button->setMenu(menu);

    // The strip under the entry is free: the progress and Cancel show there while a file goes.
    m_progress = Make<QProgressBar>(frame, "SendProgress", 240, 930, 3780, 270);
    m_progress->setTextVisible(true);
    m_progress->setVisible(false);
    m_cancel = MakeButton(frame, "SendCancel", "Cancel", 4140, 900, 1050, 315);
    m_cancel->setVisible(false);

    m_sender = new FileSender(m_controller, this);
    connect(m_cancel, &QPushButton::clicked, m_sender, &FileSender::Cancel);
    // At least 1 as the maximum keeps a file under 1 KiB from giving the range 0 to 0, which Qt
    // draws as a busy bar. A file of 3000 bytes gives the maximum 2, and 1500 bytes sent give the
    // value 1; the text still shows the exact bytes.
    connect(m_sender, &FileSender::Progress, this, [this](qint64 sent, qint64 total) {
        // The bar counts in KiB so that files past 2 GiB fit its int range.
        m_progress->setMaximum(int(std::max<qint64>(1, total / 1024)));
        m_progress->setValue(int(sent / 1024));
        m_progress->setFormat(QStringLiteral("%1 of %2 bytes").arg(sent).arg(total));
    });
    connect(m_sender, &FileSender::Finished, this, &SendControls::Finished);
    ShowOptions();
}

QAction *SendControls::LineEndItem(LineEnd end) const
{
    return m_lineEnds[int(end)];
}

// setChecked does not emit triggered, so setting the marks here does not lead back into
// OptionsChosen and save again.
void SendControls::ShowOptions()
{
    for (int i = 0; i < 4; ++i)
        m_lineEnds[i]->setChecked(LineEnds[i] == m_options.lineEnd);
    m_escapes->setChecked(m_options.escapes);
}

void SendControls::SetOptions(const SendOptions &options)
{
    m_options = options;
    ShowOptions();
    SaveSendOptions(m_optionsPath, m_options);
}

// Starts from a default SendOptions and fills in what the menu shows. An option added without a
// menu item would fall back to its default at the next choice, unless it is copied from m_options
// here.
void SendControls::OptionsChosen()
{
    SendOptions chosen;
    for (int i = 0; i < 4; ++i) {
        if (m_lineEnds[i]->isChecked())
            chosen.lineEnd = LineEnds[i];
    }
    chosen.escapes = m_escapes->isChecked();
    SetOptions(chosen);
}

// The leading :: is needed: inside the class the plain name finds this member and hides the free
// function that does the encoding.
std::optional<std::string> SendControls::EntryBytes(const QString &text)
{
    std::string error;
    std::optional<std::string> bytes = ::EntryBytes(Latin1Bytes(text), m_options, &error);
    if (!bytes)
        InfoBox(m_messageParent,
                QStringLiteral("Could not send the command (%1)").arg(QString::fromStdString(error)),
                QString::fromLatin1(NoticeTitle));
    return bytes;
}

// The connection is checked before the dialog opens, so that nobody picks a file in vain. A
// cancelled dialog gives an empty path and ends without a message.
void SendControls::ChooseFile()
{
    if (!m_controller.IsOpen()) {
        InfoBox(m_messageParent, QStringLiteral("You have to open a Connection!"),
                QString::fromLatin1(NoticeTitle));
        return;
    }
    const QString path = QFileDialog::getOpenFileName(m_messageParent, QStringLiteral("Send File"));
    if (!path.isEmpty())
        SendFile(path);
}

// A refused start leaves the controls as they were. After a successful one the menu item stays
// disabled until Finished, so a second file cannot be chosen meanwhile.
bool SendControls::SendFile(const QString &path)
{
    QString error;
    if (!m_sender->Start(path, &error)) {
        InfoBox(m_messageParent, error, QString::fromLatin1(FailureTitle));
        return false;
    }
    m_sendFile->setEnabled(false);
    m_progress->setVisible(true);
    m_cancel->setVisible(true);
    return true;
}

// Whether the file went out completely is not looked at: the error text alone decides if there is
// something to say. The controls are put back first, so the tab already looks idle when the
// message shows.
void SendControls::Finished(bool, const QString &error)
{
    m_sendFile->setEnabled(true);
    m_progress->setVisible(false);
    m_cancel->setVisible(false);
    if (!error.isEmpty())
        InfoBox(m_messageParent, error, QString::fromLatin1(FailureTitle));
}
