#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mosquitto;
struct mosquitto_message;

// How to reach the broker.
struct BrokerOptions {
    QString host = QStringLiteral("localhost");
    int port = 0;  // 0: 1883, or 8883 with TLS
    QString user;
    QByteArray password;  // read from the password file; never logged
    QString caFile;  // TLS when set: the broker's certificate is checked against it
    QString certFile;
    QString keyFile;
    int keepAliveSeconds = 30;
    QString clientId;
    // The last will: retained, told by the broker when the connection dies.
    QString willTopic;
    QByteArray willPayload;

    int PortInUse() const { return port ? port : caFile.isEmpty() ? 1883 : 8883; }
};

// One client connection to an MQTT broker through libmosquitto, run on a thread of
// its own: it connects, keeps the connection alive, subscribes to the topics after
// every connect, and after a failure or a lost connection connects again after a
// back-off that doubles from 1 s to 60 s. What happens is told on the object's
// own thread through signals; publishing is safe from that thread.
class MqttLink : public QObject {
    Q_OBJECT
public:
    MqttLink(BrokerOptions options, QStringList subscriptions, QObject *parent = nullptr);
    ~MqttLink() override;

    // Sets the client up (TLS, credentials, last will); false with the reason when
    // it cannot be, e.g. a CA file that cannot be read.
    bool Prepare(QString &reason);
    void Start();
    // Publishes the farewell first when given, then disconnects and ends the thread.
    void Stop(const QString &farewellTopic = {}, const QByteArray &farewell = {});

    // QoS 1. False when not connected (what is retained is published again on connect).
    bool Publish(const QString &topic, const QByteArray &payload, bool retain);
    bool IsConnected() const { return m_connected; }
    QString BrokerName() const;

signals:
    void Connected();
    void Message(const QString &topic, const QByteArray &payload);
    // A one-line reason: "could not connect to the broker localhost:1883 (…)".
    void Failed(const QString &reason);

private:
    static void OnConnect(mosquitto *, void *self, int rc);
    static void OnMessage(mosquitto *, void *self, const mosquitto_message *message);
    static void OnLog(mosquitto *, void *self, int level, const char *text);
    void Run();
    void Report(const QString &reason);
    QString ErrorText(int rc);
    void WaitBackOff(std::chrono::seconds &backOff);

    BrokerOptions m_options;
    QStringList m_subscriptions;
    mosquitto *m_client = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_refused{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    QString m_lastTlsError;  // guarded by m_mutex
    QString m_lastReport;  // only on the client's thread
};
