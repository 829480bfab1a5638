/*
 * Turns the log's keyboard, mouse and context menu input into calls on ReceiveLog, and starts and
 * stops logging to a file. A selection runs between d->anchor, set by a press, and d->position,
 * which follows the drag while d->selecting is on. The label d->logMark is shown when logging
 * starts and hidden when it stops or fails.
 */
#include "app/receivelog/ReceiveLog.h"

#include "app/receivelog/ReceiveLogImpl.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>

// Keys of the log's own; the context menu shows them beside its items.
namespace {
// Used for both the key handler and the menu item, so the shortcut shown is the one that works.
// The handler compares the whole combination, so a further modifier such as Shift does not match.
const QKeySequence HexViewKey(Qt::CTRL | Qt::Key_H);
}  // namespace

void ReceiveLog::keyPressEvent(QKeyEvent *event)
{
    // Comparing with a standard key matches the platform's own bindings. Escape is taken only
    // while the find bar is shown; otherwise it goes to the base class like other unhandled keys.
    if (event == QKeySequence::Copy)
        Copy();
    else if (event == QKeySequence::SelectAll)
        SelectAll();
    else if (event == QKeySequence::MoveToStartOfDocument)
        SetTopRow(0);
    else if (event == QKeySequence::MoveToEndOfDocument)
        SetTopRow(MaxTopRow());
    else if (event == QKeySequence::Find)
        ShowFindBar();
    else if (event == QKeySequence::FindNext)
        FindNext();
    else if (event == QKeySequence::FindPrevious)
        FindPrevious();
    else if (event->key() == Qt::Key_Escape && FindBarShown())
        HideFindBar();
    else if (QKeySequence(event->keyCombination()) == HexViewKey)
        SetHexView(!HexView());
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void ReceiveLog::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qint64 offset = OffsetAt(event->position());
    // With Shift the anchor stays, so the click extends the selection: anchor 10 and a Shift+click
    // at offset 50 select between 10 and 50.
    if (!(event->modifiers() & Qt::ShiftModifier))
        d->anchor = offset;
    d->position = offset;
    d->selecting = true;
    RepaintAll();
}

void ReceiveLog::mouseMoveEvent(QMouseEvent *event)
{
    // The button is checked too, so a release that never arrived here does not leave the selection
    // following the pointer.
    if (!d->selecting || !(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past the top or bottom edge scrolls on.
    if (event->position().y() < 0)
        SetTopRow(d->topRow - 1);
    else if (event->position().y() >= viewport()->height())
        SetTopRow(d->topRow + 1);
    // Looked up after the scrolling above, so that the offset belongs to the rows now in view.
    d->position = OffsetAt(event->position());
    RepaintAll();
}

void ReceiveLog::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        d->selecting = false;
}

void ReceiveLog::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A double click selects the line under the pointer.
    const qint64 line = d->store.LineOf(OffsetAt(event->position()));
    // Ends at the line's content end, which leaves out its line end.
    SetSelection(d->store.LineStart(line), d->store.LineContentEnd(line));
}

void ReceiveLog::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("Copy"), this, &ReceiveLog::Copy);
    copyAction->setShortcut(QKeySequence::Copy);
    // The menu is built anew for each request, so enabled and checked states are those at the
    // moment it opens.
    copyAction->setEnabled(HasSelection());
    QAction *selectAllAction = menu.addAction(tr("Select All"), this, &ReceiveLog::SelectAll);
    selectAllAction->setShortcut(QKeySequence::SelectAll);
    menu.addSeparator();
    menu.addAction(tr("Find…"), this, &ReceiveLog::ShowFindBar)->setShortcut(QKeySequence::Find);
    QAction *hex = menu.addAction(tr("Hex View"), this, [this](bool on) { SetHexView(on); });
    hex->setCheckable(true);
    // Sets only the tick: the lambda is connected to triggered, which setChecked() does not emit.
    // Choosing the item then passes the new state as `on`.
    hex->setChecked(HexView());
    hex->setShortcut(HexViewKey);
    QAction *wrap = menu.addAction(tr("Word Wrap"), this, [this](bool on) { SetWordWrap(on); });
    wrap->setCheckable(true);
    wrap->setChecked(WordWrap());
    QAction *stamps = menu.addAction(tr("Time Stamps"), this, [this](bool on) { SetTimeStampsShown(on); });
    stamps->setCheckable(true);
    stamps->setChecked(TimeStampsShown());
    menu.addSeparator();
    menu.addAction(tr("Log to File…"), this, &ReceiveLog::LogToFile);
    menu.addAction(tr("Stop Logging"), this, &ReceiveLog::StopLogging)->setEnabled(IsLogging());
    menu.addAction(tr("Save As…"), this, &ReceiveLog::SaveAs);
    menu.exec(event->globalPos());
}

// On failure the mark is left as it was and no message is shown; reporting `error` is up to the
// caller, as LogToFile() does.
bool ReceiveLog::StartLogging(const QString &path, QString *error)
{
    if (!d->logFile.Start(path, error))
        return false;
    d->logMark->setToolTip(tr("Logging to %1").arg(path));
    d->logMark->show();
    PlaceChildren();
    return true;
}

void ReceiveLog::StopLogging()
{
    d->logFile.Stop();
    d->logMark->hide();
}

bool ReceiveLog::IsLogging() const
{
    return d->logFile.IsOn();
}
QString ReceiveLog::LoggingPath() const
{
    // Checked first, so that a path from logging that has ended is not reported.
    return IsLogging() ? d->logFile.Path() : QString();
}

void ReceiveLog::LogToFile()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Log to File"), QString(),
                                                      tr("Text files (*.txt);;All files (*)"), nullptr,
                                                      QFileDialog::DontConfirmOverwrite);
    // The path is empty when the dialog was cancelled; logging then stays as it is.
    if (path.isEmpty())
        return;
    QString error;
    if (!StartLogging(path, &error))
        QMessageBox::warning(this, tr("Log to File"), error);
}

void ReceiveLog::OnLoggingFailed(const QString &message)
{
    d->logMark->hide();
    emit LoggingFailed(message);
    // Not modal: the receive poll, and so the log, go on while the message is shown.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Log to File"), message, QMessageBox::Ok, this);
    // open() returns at once, so the box is on the heap and deletes itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
