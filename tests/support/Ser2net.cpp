/*
 * Runs ser2net as a child process for a test: picks a loopback port, writes the YAML configuration
 * into a temporary folder, launches the program and waits until the kernel lists the port as
 * listening. The port is chosen once, in the constructor, so a Stop followed by a Start comes back
 * at the same address. The server's output is added to the log when it does not come to listen in
 * time or is stopped.
 */
#include "tests/support/Ser2net.h"

#include "tests/support/SystemProgram.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString Accepter(Ser2net::Option option)
{
    switch (option) {
        case Ser2net::Option::ComPort: return QStringLiteral("telnet(rfc2217),tcp");
        case Ser2net::Option::PlainTelnet: return QStringLiteral("telnet,tcp");
        case Ser2net::Option::RawBytes: return QStringLiteral("tcp");
    }
    return {};
}

}  // namespace

// Binds to port 0, which lets the kernel pick a free one, and reads the choice back. The socket is
// closed again, so another process could take the port before the caller does. Returns 0 when no
// port could be had.
int FreeLoopbackPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

bool WritePortAddress(const QString &folder, int port, const QString &address)
{
    const QString path = folder + QStringLiteral("/com%1").arg(port);
    // An existing comN may be a symbolic link; opening it for writing would put the text into its
    // target.
    QFile::remove(path);
    QFile file(path);
    const QByteArray text = address.toUtf8() + '\n';
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

Ser2net::Ser2net(const QString &device, Option option, Clients clients)
    : m_device(device),
      m_option(option),
      m_clients(clients),
      m_port(FreeLoopbackPort())
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // A test that dies on the way (a sanitizer's abort) takes its server with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    Start();
}

Ser2net::~Ser2net()
{
    Stop();
}

QString Ser2net::Address() const
{
    // PlainTelnet keeps the rfc2217 scheme, so that a client asks for the COM-PORT option and
    // meets the server's refusal.
    const QString scheme = m_option == Option::RawBytes ? QStringLiteral("tcp") : QStringLiteral("rfc2217");
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(m_port);
}

bool Ser2net::Start()
{
    if (m_process.state() != QProcess::NotRunning)
        return IsListening();
    const QString config = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile file(config);
    QByteArray yaml = QStringLiteral("connection: &board\n"
                                     "  accepter: %1,127.0.0.1,%2\n"
                                     "  connector: serialdev,%3,9600n81,local\n")
                          .arg(Accepter(m_option))
                          .arg(m_port)
                          .arg(m_device)
                          .toUtf8();
    if (m_clients == Clients::NewestTakesOver)
        yaml += "  options:\n    kickolduser: true\n";
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(yaml) != yaml.size())
        return false;
    // Closing flushes QFile's buffer, so the server finds the whole configuration on disk.
    file.close();
    const QString program = SystemProgram(QStringLiteral("ser2net"));
    if (program.isEmpty()) {
        m_log += QStringLiteral("Could not start ser2net (not found on PATH nor in /usr/sbin; "
                                "scripts/install-deps.sh ser2net)\n");
        return false;
    }
    // -n: stay in the foreground; -u: no UUCP lock files.
    const QStringList arguments{QStringLiteral("-n"), QStringLiteral("-u"),
                                QStringLiteral("-P"), m_dir.filePath(QStringLiteral("ser2net.pid")),
                                QStringLiteral("-c"), config};
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000))
        return false;
    for (QDeadlineTimer deadline(5000); !deadline.hasExpired(); QThread::msleep(10)) {
        if (IsListening())
            return true;
        if (m_process.state() == QProcess::NotRunning)
            break;
    }
    m_log += QString::fromLocal8Bit(m_process.readAll());
    return false;
}

void Ser2net::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();  // SIGTERM to the PID QProcess started, nothing else
    // SIGKILL follows only when SIGTERM has not ended the server within 5 s; the second wait
    // collects the killed process.
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    m_log += QString::fromLocal8Bit(m_process.readAll());
}

bool Ser2net::IsListening() const
{
    // Looked up in the kernel's table, so that no connection reaches the server
    // (one would make it open the device).
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local
        = QStringLiteral("0100007F:%1").arg(m_port, 4, 16, QLatin1Char('0')).toUpper().toLatin1();
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Field 1 is the local address and field 3 the state, where 0A is LISTEN; established
        // connections on the same port carry another state. The size check skips the empty piece
        // after the last newline.
        if (fields.size() > 3 && fields[1] == local && fields[3] == "0A")
            return true;
    }
    return false;
}
