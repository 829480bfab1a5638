#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

struct mosquitto;

// The user and password the test broker takes.
inline constexpr const char *BrokerUser = "bridge";
inline constexpr const char *BrokerPassword = "s3cret pass";

// Debian's mosquitto as the test's own broker on loopback: a plain listener and a
// TLS listener on free ports, both asking for the password of BrokerUser, with
// certificates made at start by openssl (a CA, the broker's certificate for
// 127.0.0.1 signed by it, and a second CA that signed nothing).
class TestBroker {
public:
    TestBroker();
    ~TestBroker();
    TestBroker(const TestBroker &) = delete;
    TestBroker &operator=(const TestBroker &) = delete;

    bool IsValid() const { return m_ready; }
    QString Error() const { return m_error; }
    int Port() const { return m_port; }
    int TlsPort() const { return m_tlsPort; }
    QString CaFile() const { return m_dir.filePath(QStringLiteral("ca.crt")); }
    QString OtherCaFile() const { return m_dir.filePath(QStringLiteral("other-ca.crt")); }
    // A file holding the password, as the bridge reads it.
    QString PasswordFile() const { return m_dir.filePath(QStringLiteral("password")); }
    QString Folder() const { return m_dir.path(); }

    // Ends the broker (by its PID) and starts it again on the same ports.
    void Stop();
    bool Start();

private:
    bool MakeFiles();
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    int m_tlsPort = 0;
    bool m_ready = false;
    QString m_error;
};

// One message as the probe saw it.
struct SeenMessage {
    QString topic;
    QByteArray payload;
    bool retained = false;
};

// A client of the test broker through libmosquitto on a thread of its own: it
// subscribes to the topics given and keeps every message in order.
class MqttProbe {
public:
    MqttProbe(int port, const QStringList &topics);
    ~MqttProbe();
    MqttProbe(const MqttProbe &) = delete;
    MqttProbe &operator=(const MqttProbe &) = delete;

    bool IsConnected() const;
    bool Publish(const QString &topic, const QByteArray &payload, bool retain = false);
    std::vector<SeenMessage> Seen() const;
    std::size_t Count() const;
    // The last message on `topic` seen so far that `accept` takes, waiting up to
    // `timeoutMs` (with the event loop running) for one at index `from` or later.
    std::optional<SeenMessage> WaitFor(const QString &topic,
                                       const std::function<bool(const QByteArray &)> &accept,
                                       int timeoutMs = 20000, std::size_t from = 0);

private:
    static void OnConnect(mosquitto *, void *self, int rc);
    static void OnMessage(mosquitto *, void *self, const struct mosquitto_message *message);
    mosquitto *m_client = nullptr;
    QStringList m_topics;
    mutable std::mutex m_mutex;
    std::vector<SeenMessage> m_seen;
    bool m_connected = false;
};

// Anything.
inline bool AnyPayload(const QByteArray &)
{
    return true;
}
