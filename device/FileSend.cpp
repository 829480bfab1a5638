#include "device/FileSend.h"

#include "device/BoardController.h"
#include "serial/LineWriter.h"

#include <QDir>

#include <algorithm>

int FilePieceSize(int baud)
{
    constexpr long long BitsPerCharacter = 12;
    const long long perInterval
        = (long long)std::max(baud, 0) * FilePieceInterval.count() / 1000 / BitsPerCharacter;
    return int(std::max<long long>(1, perInterval));
}

FileSender::FileSender(BoardController &controller, QObject *parent)
    : QObject(parent),
      m_controller(controller)
{
    m_timer.setInterval(FilePieceInterval);
    connect(&m_timer, &QTimer::timeout, this, &FileSender::SendPiece);
    connect(&m_controller, &BoardController::LineStateChanged, this, [this](LineState state) {
        if (IsSending() && state != LineState::Connected && state != LineState::Back)
            Stop(false, {});
    });
}

FileSender::~FileSender()
{
    m_timer.stop();
}

QString FileSender::Failure(const QString &verb, const QString &reason) const
{
    return QStringLiteral("Could not %1 %2 (%3)")
        .arg(verb, QDir::toNativeSeparators(m_file.fileName()), reason);
}

bool FileSender::Start(const QString &path, QString *error)
{
    const auto refuse = [&](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString shown = QDir::toNativeSeparators(path);
    if (IsSending())
        return refuse(QStringLiteral("Could not send %1 (a file is being sent)").arg(shown));
    if (!m_controller.IsOpen())
        return refuse(QStringLiteral("Could not send %1 (the line is not open)").arg(shown));
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly))
        return refuse(Failure(QStringLiteral("send"), m_file.errorString()));
    m_sent = 0;
    m_total = m_file.size();
    m_lastOut = std::chrono::steady_clock::now();
    m_timer.start();
    emit Progress(0, m_total);
    return true;
}

void FileSender::Cancel()
{
    if (IsSending())
        Stop(false, {});
}

void FileSender::SendPiece()
{
    // A line closed untold (the window closing releases it) ends the sending as
    // closing it does: nothing to say.
    if (!m_controller.IsOpen()) {
        Stop(false, {});
        return;
    }
    // A sequence's frames and pauses belong to the board alone: the file waits, so
    // that no piece lands between a query and its reply.
    const auto now = std::chrono::steady_clock::now();
    if (m_controller.Running()) {
        m_lastOut = now;
        return;
    }
    // A write that waited for room would hold the window: with none the piece waits
    // for the next turn, and a line that takes nothing for as long as a write may
    // wait fails as that write would.
    if (!m_controller.MSComm1().CanWriteNow()) {
        if (now - m_lastOut >= LineWriteTimeout)
            Stop(false, Failure(QStringLiteral("send"),
                                QString::fromLatin1(SerialCodeReason(SerialCode::WriteTimedOut))));
        return;
    }
    const QByteArray piece = m_file.read(FilePieceSize(m_controller.BaudRate()));
    if (piece.isEmpty()) {
        // The end of the file, or a read that failed: only the latter has an error.
        if (m_file.error() != QFileDevice::NoError)
            Stop(false, Failure(QStringLiteral("read"), m_file.errorString()));
        else
            Stop(true, {});
        return;
    }
    const SerialCode code = m_controller.MSComm1().SetOutput(piece.toStdString());
    if (code != SerialCode::Ok) {
        Stop(false, Failure(QStringLiteral("send"), QString::fromLatin1(SerialCodeReason(code))));
        return;
    }
    m_sent += piece.size();
    m_lastOut = std::chrono::steady_clock::now();
    emit Progress(m_sent, std::max(m_total, m_sent));
}

void FileSender::Stop(bool completed, const QString &error)
{
    m_timer.stop();
    m_file.close();
    emit Finished(completed, error);
}
