/*
 * Turns the bridge's command line values into a running link between the board and an MQTT broker,
 * and keeps it up until the process is told to stop. The topics, the client id and the last will
 * all derive from one node name. The link is prepared before anything starts, so an unreadable
 * password file or a failed setup ends the run with the usage status. A signal only puts a byte
 * into a socket pair; the event loop picks it up, stops the board and quits, and the shutdown then
 * follows in order.
 */
#include "cli/BridgeRun.h"

#include "bridge/Bridge.h"
#include "bridge/BridgeTopics.h"
#include "bridge/MqttLink.h"
#include "cli/CliOutput.h"
#include "device/BoardController.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    // A signal handler may call only async-signal-safe functions. write() is one and Qt's calls
    // are not, so the real work is left to the socket notifier.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

QString Local(const std::string &text)
{
    return QString::fromLocal8Bit(text.c_str());
}

// The password is the file's first line, without its line end.
bool ReadPassword(const QString &path, QByteArray &password)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail(ExitCode::Usage, QStringLiteral("could not read the password file %1 (%2)")
                                  .arg(path, QFileInfo::exists(path) ? QStringLiteral("permission denied")
                                                                     : QStringLiteral("no such file")));
        return false;
    }
    // At most 4096 bytes are read. A first line "abc" ended by CR and LF comes out as "abc", since
    // both end bytes are chopped.
    password = file.readLine(4096);
    while (password.endsWith('\n') || password.endsWith('\r'))
        password.chop(1);
    if (password.isNull())
        password = QByteArray("");
    return true;
}

}  // namespace

int RunBridge(BoardController &board, const BridgeCliOptions &options)
{
    const QString node
        = options.name.empty() ? NodeFromDevice(board.PortDevice()) : TopicLevel(Local(options.name));
    const BridgeTopics topics = TopicsFor(node);

    BrokerOptions broker;
    broker.host = Local(options.host);
    broker.port = options.port;
    broker.user = Local(options.user);
    if (!options.passwordFile.empty() && !ReadPassword(Local(options.passwordFile), broker.password))
        return ExitCode::Usage;
    broker.caFile = Local(options.caFile);
    broker.certFile = Local(options.certFile);
    broker.keyFile = Local(options.keyFile);
    // A broker closes the older connection when a second client arrives with the same id, so two
    // bridges on one broker need different nodes.
    broker.clientId = QStringLiteral("vantrelo-") + node;
    broker.willTopic = topics.Availability();
    broker.willPayload = "offline";

    MqttLink link(broker, {topics.Set(), topics.Drive(), topics.Send()});
    QString reason;
    if (!link.Prepare(reason))
        return Fail(ExitCode::Usage, reason);

    BridgeOptions bridgeOptions;
    bridgeOptions.node = node;
    bridgeOptions.refresh = std::chrono::seconds(options.refreshSeconds);
    bridgeOptions.discovery = options.discovery;
    bridgeOptions.version = QStringLiteral(VANTRELO_VERSION);
    Bridge bridge(board, link, bridgeOptions);
    QObject::connect(&link, &MqttLink::Failed, &link, [](const QString &why) { Warn(why); });
    QObject::connect(&bridge, &Bridge::Failed, &bridge, [](const QString &why) { Warn(why); });

    // SIGTERM (systemd's stop) and SIGINT end the event loop the normal way, so
    // that the availability says offline before the connection closes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return Fail(ExitCode::LineFailed, QStringLiteral("could not watch for signals"));
    // A sequence under way waits on the event loop (a reply, a pause, room to write,
    // an open): it is stopped first, so that none of its waits holds the end.
    QSocketNotifier stop(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, QCoreApplication::instance(), [&board] {
        board.Stop(Ending::StoppedUntold);
        QCoreApplication::quit();
    });
    // The handlers go in only once the socket pair exists, because OnSignal writes to it.
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    bridge.Start();
    link.Start();
    QCoreApplication::exec();
    // A broker discards the last will on a clean disconnect, so the same "offline" has to be
    // published here.
    link.Stop(topics.Availability(), "offline");
    board.Release();
    return ExitCode::Ok;
}
