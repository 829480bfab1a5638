// The receive log's selection, Copy and saving to a file.
#include "app/receivelog/ReceiveLog.h"

#include "app/receivelog/ReceiveLogHex.h"
#include "app/receivelog/ReceiveLogImpl.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSaveFile>

#include <algorithm>

qsizetype ReceiveLog::SelectionStart() const
{
    // The anchor may lie after the position, since SetSelection keeps the order it is given; the
    // lower of the two starts the half-open range.
    return std::min(d->anchor, d->position);
}
qsizetype ReceiveLog::SelectionEnd() const
{
    return std::max(d->anchor, d->position);
}
QByteArray ReceiveLog::SelectedText() const
{
    return d->store.Bytes(SelectionStart(), SelectionEnd());
}

void ReceiveLog::SetSelection(qsizetype anchor, qsizetype position)
{
    // Both ends are held to 0..Size(), so an offset past the end selects up to the last byte.
    d->anchor = std::clamp<qint64>(anchor, 0, d->store.Size());
    d->position = std::clamp<qint64>(position, 0, d->store.Size());
    RepaintAll();
}

void ReceiveLog::SelectAll()
{
    SetSelection(0, d->store.Size());
}

void ReceiveLog::Copy() const
{
    if (!HasSelection())
        return;
    QGuiApplication::clipboard()->setText(
        d->hexView ? ReceiveLogHex::Dump(SelectionStart(), SelectedText(), d->hexPerRow)
                   : QString::fromLatin1(SelectedText()));
}

bool ReceiveLog::SaveTo(const QString &path, QString *error) const
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failed open
    // or write ends the chain with the old file untouched. The whole store goes out as raw bytes,
    // whatever the view or selection.
    const bool ok = file.open(QIODevice::WriteOnly) && d->store.WriteTo(file) && file.commit();
    if (!ok && error)
        *error = tr("Could not save the log to %1 (%2)").arg(path, file.errorString());
    return ok;
}

void ReceiveLog::SaveAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save As"), QString(),
                                                      tr("Text files (*.txt);;All files (*)"));
    // Empty when the dialog was cancelled.
    if (path.isEmpty())
        return;
    QString error;
    if (!SaveTo(path, &error))
        QMessageBox::warning(this, tr("Save As"), error);
}
