/*
 * Keeps an oldest-first list of sent commands, mirrors it in a file and lets a line edit walk
 * through it. The constructor loads the file, Record() appends and rewrites it whole, and the
 * event filter turns Up and Down into calls of Step(). They share m_walk, which equals the list's
 * size when no walk is under way, so code that changes the list must set it again.
 */
#include "app/CommandHistory.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSaveFile>
#include <QStandardPaths>

CommandHistory::CommandHistory(QString filePath, QObject *parent)
    : QObject(parent),
      m_filePath(std::move(filePath))
{
    Load();
}

QString CommandHistory::DefaultFilePath()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path counts as unset; otherwise the file's place would depend on the working
    // folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/vantrelo/history");
}

void CommandHistory::Attach(QLineEdit *entry)
{
    if (m_entry)
        m_entry->removeEventFilter(this);
    m_entry = entry;
    m_walk = m_entries.size();
    entry->installEventFilter(this);
    // Once the operator edits a recalled command, the next Up starts from the newest again.
    connect(entry, &QLineEdit::textEdited, this, [this] { m_walk = m_entries.size(); });
}

void CommandHistory::Record(const QString &sent)
{
    if (!sent.isEmpty() && (m_entries.isEmpty() || m_entries.back() != sent)) {
        m_entries.append(sent);
        if (m_entries.size() > MaxEntries)
            m_entries.remove(0, m_entries.size() - MaxEntries);
        Save();
    }
    m_walk = m_entries.size();
}

bool CommandHistory::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_entry && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Qt marks keypad arrows with KeypadModifier, so that flag is masked out; Shift, Ctrl or
        // Alt still leaves the key to the entry. An open completion popup keeps its arrows too.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        const QCompleter *completer = m_entry->completer();
        const bool popupShown = completer && completer->popup() && completer->popup()->isVisible();
        if (plain && !popupShown && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            Step(key->key() == Qt::Key_Up ? -1 : +1);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// With three entries and "ab" typed, Up saves "ab" as the draft and shows index 2; Down then
// raises m_walk to 3, the count, and puts "ab" back. Up at index 0 and Down outside a walk do
// nothing. setText() does not emit textEdited, so the handler made in Attach() does not end the
// walk.
void CommandHistory::Step(int direction)
{
    const qsizetype count = m_entries.size();
    if (direction < 0) {
        if (m_walk == 0 || count == 0)
            return;
        if (m_walk >= count)
            m_draft = m_entry->text();
        m_walk = std::min(m_walk, count) - 1;
        m_entry->setText(m_entries[m_walk]);
    } else {
        if (m_walk >= count)
            return;
        ++m_walk;
        m_entry->setText(m_walk == count ? m_draft : m_entries[m_walk]);
    }
}

QString CommandHistory::EscapeCommand(const QString &command)
{
    QString line;
    line.reserve(command.size());
    for (const QChar c : command) {
        if (c == u'\\')
            line += QStringLiteral("\\\\");
        else if (c == u'\r')
            line += QStringLiteral("\\r");
        else if (c == u'\n')
            line += QStringLiteral("\\n");
        else
            line += c;
    }
    return line;
}

QString CommandHistory::UnescapeCommand(const QString &line)
{
    QString command;
    command.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A backslash at the very end has nothing to escape and is kept. Before a character other
        // than r or n the backslash is dropped, which also turns a doubled one back into one.
        if (c != u'\\' || i + 1 == line.size()) {
            command += c;
            continue;
        }
        const QChar next = line[++i];
        command += next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n') : next;
    }
    return command;
}

void CommandHistory::Load()
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Splitting on line feeds is sound because those inside commands are stored escaped. The feed
    // after the last command yields an empty piece, skipped below.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.isEmpty())
            m_entries.append(UnescapeCommand(QString::fromUtf8(line)));
    }
    if (m_entries.size() > MaxEntries)
        m_entries.remove(0, m_entries.size() - MaxEntries);
    m_walk = m_entries.size();
}

// The history is a convenience: a folder or file that cannot be written loses it
// quietly rather than interrupting the operator.
void CommandHistory::Save() const
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old history only on commit(), so a
    // failed write leaves the previous file whole.
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString &command : m_entries)
        file.write(EscapeCommand(command).toUtf8() + '\n');
    file.commit();
}
