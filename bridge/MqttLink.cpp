/*
 * Keeps a connection to an MQTT broker on a thread of its own and hands its events to the object's
 * thread as queued signals. Prepare has to succeed before Start, whose thread connects, runs the
 * mosquitto loop and, after a failure, waits and tries again until Stop ends it. OnConnect and
 * OnMessage are called from within that loop, while Publish and Stop are meant for other threads.
 * The mutex guards the last TLS error and the wait between attempts.
 */
#include "bridge/MqttLink.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <mutex>

namespace {

// The library's setup is global to the process, so it runs once however many links are made, even
// when they are made on several threads.
void InitLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// For text the library hands to the system, such as paths and the host name, in the locale's
// encoding. Topics are converted to UTF-8 instead, as MQTT requires.
QByteArray Local(const QString &text)
{
    return text.toLocal8Bit();
}

}  // namespace

MqttLink::MqttLink(BrokerOptions options, QStringList subscriptions, QObject *parent)
    : QObject(parent),
      m_options(std::move(options)),
      m_subscriptions(std::move(subscriptions))
{
    InitLibrary();
}

MqttLink::~MqttLink()
{
    // The thread uses the client until it is joined, so it must end before the client is
    // destroyed.
    Stop();
    if (m_client)
        mosquitto_destroy(m_client);
}

QString MqttLink::BrokerName() const
{
    return QStringLiteral("%1:%2").arg(m_options.host).arg(m_options.PortInUse());
}

bool MqttLink::Prepare(QString &reason)
{
    // With no client id the library makes one up, which it allows only with a clean session, the
    // true here. The last argument comes back as "self" in the callbacks. The converted id is a
    // temporary that lives until the call returns.
    m_client = mosquitto_new(m_options.clientId.isEmpty() ? nullptr : Local(m_options.clientId).constData(),
                             true, this);
    if (!m_client) {
        reason = QStringLiteral("could not set up the broker connection (%1)")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The library has to be told, since the thread is our own and not one it started: Publish may
    // run while Run is inside the loop.
    mosquitto_threaded_set(m_client, true);
    mosquitto_int_option(m_client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // A command's result and the state are small packets sent as they happen:
    // Nagle's algorithm would hold each behind the broker's delayed ACK.
    mosquitto_int_option(m_client, MOSQ_OPT_TCP_NODELAY, 1);
    mosquitto_connect_callback_set(m_client, &MqttLink::OnConnect);
    mosquitto_message_callback_set(m_client, &MqttLink::OnMessage);
    mosquitto_log_callback_set(m_client, &MqttLink::OnLog);
    if (!m_options.user.isEmpty()) {
        // A null password means none is sent; an empty one that is not null is passed on as an
        // empty password.
        const int rc = mosquitto_username_pw_set(
            m_client, Local(m_options.user).constData(),
            m_options.password.isNull() ? nullptr : m_options.password.constData());
        if (rc != MOSQ_ERR_SUCCESS) {
            reason = QStringLiteral("could not use the user name (%1)")
                         .arg(QString::fromUtf8(mosquitto_strerror(rc)));
            return false;
        }
    }
    // The will travels in the connect packet, so it has to be set before connecting. It is
    // retained, with QoS 1, so later subscribers see it too.
    if (!m_options.willTopic.isEmpty()) {
        mosquitto_will_set(m_client, m_options.willTopic.toUtf8().constData(),
                           int(m_options.willPayload.size()), m_options.willPayload.constData(), 1, true);
    }
    // TLS is used only when a CA file is given; without one the certificate and key are ignored.
    // The files are tested first so that the reason can name the one that cannot be read.
    if (!m_options.caFile.isEmpty()) {
        for (const QString &file : {m_options.caFile, m_options.certFile, m_options.keyFile}) {
            if (!file.isEmpty() && !QFileInfo(file).isReadable()) {
                reason = QStringLiteral("could not read %1 (%2)")
                             .arg(file, QFileInfo::exists(file) ? QStringLiteral("permission denied")
                                                                : QStringLiteral("no such file"));
                return false;
            }
        }
        const QByteArray ca = Local(m_options.caFile);
        const QByteArray cert = Local(m_options.certFile);
        const QByteArray key = Local(m_options.keyFile);
        const int rc = mosquitto_tls_set(m_client, ca.constData(), nullptr,
                                         cert.isEmpty() ? nullptr : cert.constData(),
                                         key.isEmpty() ? nullptr : key.constData(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            reason
                = QStringLiteral("could not set up TLS (%1)").arg(QString::fromUtf8(mosquitto_strerror(rc)));
            return false;
        }
    }
    return true;
}

void MqttLink::Start()
{
    // Does nothing without a client or while an earlier thread has not been joined, so a second
    // call starts no second thread.
    if (m_client && !m_thread.joinable())
        m_thread = std::thread([this] { Run(); });
}

void MqttLink::Stop(const QString &farewellTopic, const QByteArray &farewell)
{
    if (!m_thread.joinable())
        return;
    // Queued before the stop flag is set, because Run sends what is still waiting once it sees the
    // flag.
    if (m_connected && !farewellTopic.isEmpty()) {
        int mid = 0;
        mosquitto_publish(m_client, &mid, farewellTopic.toUtf8().constData(), int(farewell.size()),
                          farewell.constData(), 1, true);
    }
    {
        // The lock matters although the flag is atomic. WaitBackOff tests the flag under the same
        // mutex; without it the notification could fall between that test and the sleep, and the
        // join would last the whole back-off, up to 60 seconds.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

bool MqttLink::Publish(const QString &topic, const QByteArray &payload, bool retain)
{
    // Nothing is kept for later: a message given while there is no connection is dropped and the
    // caller told so. True means that the library took the message, not that the broker has it.
    if (!m_connected)
        return false;
    return mosquitto_publish(m_client, nullptr, topic.toUtf8().constData(), int(payload.size()),
                             payload.constData(), 1, retain)
           == MOSQ_ERR_SUCCESS;
}

void MqttLink::OnConnect(mosquitto *, void *self, int rc)
{
    auto *link = static_cast<MqttLink *>(self);
    // The refusal is reported here with the broker's own reason; m_refused keeps Run from
    // reporting the same attempt again in vaguer words.
    if (rc != 0) {
        link->m_refused = true;
        link->Report(QStringLiteral("could not connect to the broker %1 (%2)")
                         .arg(link->BrokerName(), QString::fromUtf8(mosquitto_connack_string(rc))));
        return;
    }
    // Repeated on each connection, since a clean session leaves the broker with no memory of
    // earlier subscriptions.
    for (const QString &topic : link->m_subscriptions)
        mosquitto_subscribe(link->m_client, nullptr, topic.toUtf8().constData(), 1);
    link->m_connected = true;
    // Forgetting the last reason lets the same failure be reported again once a connection has
    // come between.
    link->m_lastReport.clear();
    QMetaObject::invokeMethod(
        link, [link] { emit link->Connected(); }, Qt::QueuedConnection);
}

void MqttLink::OnMessage(mosquitto *, void *self, const mosquitto_message *message)
{
    auto *link = static_cast<MqttLink *>(self);
    const QString topic = QString::fromUtf8(message->topic);
    // The library frees the message after the callback returns, so the payload is copied before
    // the signal is queued.
    const QByteArray payload(static_cast<const char *>(message->payload), message->payloadlen);
    QMetaObject::invokeMethod(
        link, [link, topic, payload] { emit link->Message(topic, payload); }, Qt::QueuedConnection);
}

void MqttLink::OnLog(mosquitto *, void *self, int, const char *text)
{
    // OpenSSL's own words say why a TLS connection failed ("certificate verify failed"),
    // whatever the level the library logs them at.
    if (std::strncmp(text, "OpenSSL Error", 13) != 0)
        return;
    auto *link = static_cast<MqttLink *>(self);
    const QString line = QString::fromUtf8(text);
    // Keeps what follows the last colon, so a line ending in ":certificate verify failed" gives
    // just those words. Without a colon the index is -1 and the whole line is kept.
    const qsizetype cut = line.lastIndexOf(QLatin1Char(':'));
    const std::lock_guard lock(link->m_mutex);
    link->m_lastTlsError = line.mid(cut + 1).trimmed();
}

QString MqttLink::ErrorText(int rc)
{
    // A TLS failure of this attempt is the reason, also where the library goes on to
    // end the connection with a code of its own ("protocol error", once the handshake
    // failed while the loop ran it).
    {
        const std::lock_guard lock(m_mutex);
        if (!m_lastTlsError.isEmpty())
            return QStringLiteral("TLS: %1").arg(m_lastTlsError);
    }
    // For this code the library leaves the actual reason in errno, which later system calls may
    // overwrite.
    if (rc == MOSQ_ERR_ERRNO)
        return QString::fromLocal8Bit(std::strerror(errno)).toLower();
    return QString::fromUtf8(mosquitto_strerror(rc));
}

void MqttLink::Report(const QString &reason)
{
    // The same reason again and again after each back-off is told once.
    if (reason == m_lastReport)
        return;
    m_lastReport = reason;
    QMetaObject::invokeMethod(
        this, [this, reason] { emit Failed(reason); }, Qt::QueuedConnection);
}

void MqttLink::WaitBackOff(std::chrono::seconds &backOff)
{
    std::unique_lock lock(m_mutex);
    // The predicate makes the wait end at once if Stop came first, and go on after a spurious
    // wake-up. Doubling from 1 gives waits of 1, 2, 4, 8, 16, 32 and then 60 seconds.
    m_wake.wait_for(lock, backOff, [this] { return m_stop.load(); });
    backOff = std::min(backOff * 2, std::chrono::seconds(60));
}

void MqttLink::Run()
{
    auto backOff = std::chrono::seconds(1);
    const QByteArray host = Local(m_options.host);
    while (!m_stop) {
        // The refusal and the TLS error belong to one attempt; left standing, they would silence
        // or explain a later, unrelated failure.
        m_refused = false;
        {
            const std::lock_guard lock(m_mutex);
            m_lastTlsError.clear();
        }
        // Success means only that the connect packet is on its way. The broker's answer comes
        // during the loop below, and only OnConnect sets m_connected.
        const int rc = mosquitto_connect(m_client, host.constData(), m_options.PortInUse(),
                                         m_options.keepAliveSeconds);
        if (rc != MOSQ_ERR_SUCCESS) {
            Report(
                QStringLiteral("could not connect to the broker %1 (%2)").arg(BrokerName(), ErrorText(rc)));
            WaitBackOff(backOff);
            continue;
        }
        int loop = MOSQ_ERR_SUCCESS;
        // A call waits at most 500 ms for traffic, which bounds how long a stop request goes
        // unnoticed here.
        while (!m_stop && loop == MOSQ_ERR_SUCCESS)
            loop = mosquitto_loop(m_client, 500, 1);
        if (m_stop) {
            // Only a working connection gets a goodbye. The pending farewell has up to four rounds
            // of 50 ms to go out, so a stalled broker cannot hold up Stop for long.
            if (loop == MOSQ_ERR_SUCCESS && m_connected) {
                // The farewell first, then a DISCONNECT, so that the broker drops
                // the last will: the bridge said goodbye itself.
                for (int i = 0; i < 4 && mosquitto_want_write(m_client); ++i)
                    (void)mosquitto_loop(m_client, 50, 1);
                mosquitto_disconnect(m_client);
                (void)mosquitto_loop(m_client, 50, 1);
            }
            m_connected = false;
            break;
        }
        // Reads and clears the flag in one step, which tells a lost connection from one that never
        // came about. Only the former resets the back-off to one second; after refusals it keeps
        // growing.
        const bool wasConnected = m_connected.exchange(false);
        if (wasConnected) {
            backOff = std::chrono::seconds(1);
            Report(QStringLiteral("lost the connection to the broker %1 (%2)")
                       .arg(BrokerName(), ErrorText(loop)));
        } else if (!m_refused) {
            Report(
                QStringLiteral("could not connect to the broker %1 (%2)").arg(BrokerName(), ErrorText(loop)));
        }
        mosquitto_disconnect(m_client);
        WaitBackOff(backOff);
    }
}
