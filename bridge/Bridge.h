#pragma once

#include "bridge/BridgeCommands.h"
#include "bridge/BridgeTopics.h"
#include "device/BoardSettings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <variant>

class BoardController;
class MqttLink;
enum class LineState;

struct BridgeOptions {
    QString node;  // the topic level below "vantrelo/"
    std::chrono::milliseconds refresh = std::chrono::minutes(10);
    bool discovery = true;
    std::size_t queueLimit = 64;
    QString version;
};

// The board on an MQTT broker: the state, availability and what the board sends
// go out on the board's topics; commands on …/set, …/drive and …/send are checked
// as they come and queued, in order and bounded, and one runner takes them one at
// a time when no sequence runs, so that a command never starts inside another's
// pauses. Messages only enqueue.
class Bridge : public QObject {
    Q_OBJECT
public:
    Bridge(BoardController &board, MqttLink &link, BridgeOptions options, QObject *parent = nullptr);

    // The line is open: the first read-back is queued and the refresh starts.
    void Start();
    // Commands waiting, for a look from outside.
    std::size_t Waiting() const { return m_queue.size(); }

signals:
    // A one-line reason for something that failed outside a command's result.
    void Failed(const QString &reason);

private:
    struct Refresh { };
    struct SetJob {
        SetRequest request;
        QJsonValue id;
    };
    struct DriveJob {
        DriveRequest request;
        QJsonValue id;
    };
    struct SendJob {
        std::string bytes;
    };
    using Job = std::variant<Refresh, SetJob, DriveJob, SendJob>;

    void BrokerConnected();
    void MessageCame(const QString &topic, const QByteArray &payload);
    void Enqueue(Job job, const QString &command, const QJsonValue &id = QJsonValue(QJsonValue::Undefined));
    void ScheduleRun();
    void RunNext();
    void Run(const Refresh &);
    void Run(const SetJob &job);
    void Run(const DriveJob &job);
    void Run(const SendJob &job);
    // A read-back into m_settings; false with the reason.
    bool ReadBoard(QString &reason);
    void LineChanged(LineState state);
    void Received(QByteArrayView bytes);
    void FlushReceived(bool partial);
    void PublishState();
    void PublishAvailability();
    void PublishDiscovery();
    void Result(const QString &command, bool ok, const QString &message,
                const QJsonValue &id = QJsonValue(QJsonValue::Undefined));

    BoardController &m_board;
    MqttLink &m_link;
    BridgeOptions m_options;
    BridgeTopics m_topics;
    std::deque<Job> m_queue;
    bool m_running = false;
    bool m_scheduled = false;
    bool m_refreshQueued = false;
    // What the board sends inside the read-back and Apply is theirs, not the log's.
    bool m_quiet = false;
    bool m_drivingEntered = false;
    int m_speed = 5;
    QString m_line = QStringLiteral("closed");
    std::optional<BoardSettings> m_settings;
    QByteArray m_receivedLine;
    QTimer m_refreshTimer;
    QTimer m_receivedTimer;
};
