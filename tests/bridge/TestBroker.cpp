/*
 * Sets up a private mosquitto in a temporary folder, with its certificates, passwords and
 * configuration, and gives tests a client that records what the broker sends. The TestBroker
 * constructor makes the files once and then starts the process; a later Stop() and Start() use the
 * same files and ports, so clients find the broker at the same address. MqttProbe receives on
 * libmosquitto's thread, so its message list and connected flag are shared with the test under one
 * mutex.
 */
#include "tests/bridge/TestBroker.h"

#include "tests/support/Ser2net.h"
#include "tests/support/SystemProgram.h"

#include <QFile>
#include <QTest>

#include <arpa/inet.h>
#include <csignal>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Runs a program to its end in `folder`, so callers can pass bare file names such as ca.crt. A
// failed start, a run over 60 seconds, a crash and a non-zero exit code all give false, with the
// program's standard error in `error`.
bool Run(const QString &program, const QStringList &arguments, const QString &folder, QString &error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        error = QStringLiteral("%1 failed: %2")
                    .arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too. The file closes on return, so the next program finds
    // the bytes on disk.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// An EC key and a certificate: self-signed for a CA, else signed by ca.crt for 127.0.0.1.
bool MakeCertificate(const QString &folder, const QString &name, const QString &subject, bool isCa,
                     QString &error)
{
    const QString key = name + QStringLiteral(".key");
    const QString crt = name + QStringLiteral(".crt");
    if (!Run(QStringLiteral("openssl"),
             {QStringLiteral("ecparam"), QStringLiteral("-name"), QStringLiteral("prime256v1"),
              QStringLiteral("-genkey"), QStringLiteral("-noout"), QStringLiteral("-out"), key},
             folder, error))
        return false;
    if (isCa)
        return Run(QStringLiteral("openssl"),
                   {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"),
                    QStringLiteral("-key"), key, QStringLiteral("-days"), QStringLiteral("2"),
                    QStringLiteral("-subj"), subject, QStringLiteral("-out"), crt},
                   folder, error);
    const QString csr = name + QStringLiteral(".csr");
    const QString ext = name + QStringLiteral(".ext");
    if (!Write(folder + QLatin1Char('/') + ext, "subjectAltName=IP:127.0.0.1,DNS:localhost\n"))
        return false;
    return Run(QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-key"), key,
                QStringLiteral("-subj"), subject, QStringLiteral("-out"), csr},
               folder, error)
           && Run(QStringLiteral("openssl"),
                  {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), csr,
                   QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"),
                   QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-extfile"), ext, QStringLiteral("-out"), crt},
                  folder, error);
}

QString UserName()
{
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

// Tells whether a TCP connection to the loopback port succeeds. Nothing is sent, so the TLS
// listener passes without a handshake.
bool Answers(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

}  // namespace

TestBroker::TestBroker()
{
    // Mosquitto is started only when all its files were made. m_ready keeps the outcome of this
    // first start; later calls of Start() report through their return value.
    m_ready = MakeFiles() && Start();
}

TestBroker::~TestBroker()
{
    Stop();
}

bool TestBroker::MakeFiles()
{
    const QString folder = m_dir.path();
    // The CA comes first, since the broker's certificate is signed with its key.
    if (!MakeCertificate(folder, QStringLiteral("ca"), QStringLiteral("/CN=Vantrelo test CA"), true, m_error)
        || !MakeCertificate(folder, QStringLiteral("other-ca"), QStringLiteral("/CN=Another CA"), true,
                            m_error)
        || !MakeCertificate(folder, QStringLiteral("broker"), QStringLiteral("/CN=localhost"), false,
                            m_error))
        return false;
    // The password file in clear, then hashed in place by mosquitto_passwd.
    if (!Write(m_dir.filePath(QStringLiteral("passwd")), QByteArray(BrokerUser) + ':' + BrokerPassword + '\n')
        || !Run(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-U"), QStringLiteral("passwd")}, folder,
                m_error)
        || !Write(PasswordFile(), QByteArray(BrokerPassword) + '\n'))
        return false;
    // Picked once and written into the configuration, which is why a restart listens on the same
    // ports.
    m_port = FreeLoopbackPort();
    m_tlsPort = FreeLoopbackPort();
    // As root mosquitto would change to its own user, who may not read the test's
    // folder: it stays the user who runs the test.
    const QString config = QStringLiteral("user %1\n"
                                          "per_listener_settings false\n"
                                          "allow_anonymous false\n"
                                          "password_file %2/passwd\n"
                                          "persistence false\n"
                                          "max_queued_messages 10000\n"
                                          "set_tcp_nodelay true\n"
                                          "log_dest stderr\n"
                                          "log_type error\n"
                                          "listener %3 127.0.0.1\n"
                                          "listener %4 127.0.0.1\n"
                                          "cafile %2/ca.crt\n"
                                          "certfile %2/broker.crt\n"
                                          "keyfile %2/broker.key\n")
                               .arg(UserName(), folder)
                               .arg(m_port)
                               .arg(m_tlsPort);
    return Write(m_dir.filePath(QStringLiteral("mosquitto.conf")), config.toLocal8Bit());
}

bool TestBroker::Start()
{
    // Errors of the broker show up among the test's own, and with no pipe to read, none can fill
    // up and block it.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    const QString program = SystemProgram(QStringLiteral("mosquitto"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("could not start mosquitto (not found on PATH nor in /usr/sbin; "
                                 "it is in Debian's package mosquitto)");
        return false;
    }
    m_process.start(program, {QStringLiteral("-c"), m_dir.filePath(QStringLiteral("mosquitto.conf"))});
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("could not start mosquitto (%1)").arg(m_process.errorString());
        return false;
    }
    // A started process is not yet a listening one. Polling both ports keeps a bridge or probe
    // that is created next from being refused.
    const bool up = QTest::qWaitFor([this] { return Answers(m_port) && Answers(m_tlsPort); }, 20000);
    if (!up)
        m_error = QStringLiteral("mosquitto did not listen on %1 and %2").arg(m_port).arg(m_tlsPort);
    return up;
}

void TestBroker::Stop()
{
    // Makes a second call harmless, as when the destructor follows a Stop() made by a test.
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    // Waiting for the end matters for a restart: the old process must let go of the ports before a
    // new one can bind them.
    if (!m_process.waitForFinished(10000)) {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
    }
}

MqttProbe::MqttProbe(int port, const QStringList &topics) : m_topics(topics)
{
    mosquitto_lib_init();
    // With no id given, the library makes up a random one, so several probes can be connected at
    // once; a broker drops the older of two clients with the same id. `this` comes back to the
    // callbacks as `self`.
    m_client = mosquitto_new(nullptr, true, this);
    mosquitto_username_pw_set(m_client, BrokerUser, BrokerPassword);
    mosquitto_int_option(m_client, MOSQ_OPT_TCP_NODELAY, 1);
    // Set before connecting, so that neither the broker's answer nor a retained message can arrive
    // without a handler.
    mosquitto_connect_callback_set(m_client, &MqttProbe::OnConnect);
    mosquitto_message_callback_set(m_client, &MqttProbe::OnMessage);
    // Success here does not yet mean that the login was accepted. That comes to OnConnect() on the
    // loop's thread, and the constructor waits up to 10 seconds for it; after a timeout
    // IsConnected() is still false.
    if (mosquitto_connect(m_client, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS)
        mosquitto_loop_start(m_client);
    (void)QTest::qWaitFor([this] { return IsConnected(); }, 10000);
}

MqttProbe::~MqttProbe()
{
    mosquitto_disconnect(m_client);
    // The thread ends before the client is destroyed, so no callback can reach a probe that is
    // gone.
    mosquitto_loop_stop(m_client, true);
    mosquitto_destroy(m_client);
}

void MqttProbe::OnConnect(mosquitto *client, void *self, int rc)
{
    auto *probe = static_cast<MqttProbe *>(self);
    if (rc != 0)
        return;
    // Subscribing here and not in the constructor renews the topics after a reconnect, since a
    // clean session loses them with the connection.
    for (const QString &topic : probe->m_topics)
        mosquitto_subscribe(client, nullptr, topic.toUtf8().constData(), 1);
    // The flag is set after the subscriptions are requested, so a test that waits for it publishes
    // behind them.
    const std::lock_guard lock(probe->m_mutex);
    probe->m_connected = true;
}

void MqttProbe::OnMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *probe = static_cast<MqttProbe *>(self);
    const std::lock_guard lock(probe->m_mutex);
    // The library frees the message after the callback, hence the copies of topic and payload.
    probe->m_seen.push_back({QString::fromUtf8(message->topic),
                             QByteArray(static_cast<const char *>(message->payload), message->payloadlen),
                             message->retain});
}

bool MqttProbe::IsConnected() const
{
    const std::lock_guard lock(m_mutex);
    return m_connected;
}

bool MqttProbe::Publish(const QString &topic, const QByteArray &payload, bool retain)
{
    // True means that the library took the message, not that the broker has it: delivery at QoS 1
    // goes on in the loop's thread.
    return mosquitto_publish(m_client, nullptr, topic.toUtf8().constData(), int(payload.size()),
                             payload.constData(), 1, retain)
           == MOSQ_ERR_SUCCESS;
}

// Returns a copy, since the other thread may append while the caller reads.
std::vector<SeenMessage> MqttProbe::Seen() const
{
    const std::lock_guard lock(m_mutex);
    return m_seen;
}

std::size_t MqttProbe::Count() const
{
    const std::lock_guard lock(m_mutex);
    return m_seen.size();
}

std::optional<SeenMessage> MqttProbe::WaitFor(const QString &topic,
                                              const std::function<bool(const QByteArray &)> &accept,
                                              int timeoutMs, std::size_t from)
{
    std::optional<SeenMessage> found;
    (void)QTest::qWaitFor(
        [&] {
            const std::lock_guard lock(m_mutex);
            // Goes from the newest message back to `from`: with 5 seen and `from` 3, it looks at
            // index 4, then 3. The counter stays one above the index, so the unsigned value never
            // drops below zero when `from` is 0. `accept` runs with the mutex held and must not
            // call the probe's own methods, which would lock it again.
            for (std::size_t i = m_seen.size(); i > from; --i) {
                if (m_seen[i - 1].topic == topic && accept(m_seen[i - 1].payload)) {
                    found = m_seen[i - 1];
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}
