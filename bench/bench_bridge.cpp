// The MQTT bridge through the whole program: vantrelo-cli bridge as a process of
// its own, Debian's mosquitto on loopback, a pseudo-terminal as the board's line.
//  - command to frame: a drive command published to the broker until its motion
//    frame is on the line, median and maximum over 200 commands (target: median
//    <= 20 ms plus the frame's own time on the line);
//  - idle: the bridge's processor use with the line open and silent, beside an
//    empty 10 ms Qt timer in this process (target: <= 1/4 of the timer);
//  - memory: the bridge's resident size over a long run with a read-back every
//    minute (target: flat, within 1 MiB of where it stood after the first).
// --smoke runs each part briefly and checks only that every frame arrived.

#include "bench/ProcessStats.h"
#include "tests/bridge/BridgeProcess.h"
#include "tests/support/PtyPeer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

bool g_smoke = false;
const QString Prefix = QStringLiteral("vantrelo/bench/");

void Run(int ms)
{
    // A plain event loop: QTest::qWait would wake every 10 ms of its own.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double PercentOf(pid_t pid, int ms)
{
    const std::int64_t before = ProcessCpuNs(pid);
    Run(ms);
    return double(ProcessCpuNs(pid) - before) / 1e9 * 100.0 / (ms / 1000.0);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Publishes drive commands one after another and times each until its motion frame
// has reached the line. False when a frame did not come.
bool CommandToFrame(MqttProbe &probe, PtyPeer &peer, int commands)
{
    const char directions[] = "FBLRS";
    const double frameMs = 8 * 10 * 1000.0 / 115200;
    std::vector<double> ms;
    for (int i = 0; i < commands; ++i) {
        const QByteArray frame = directions[i % 5] + QByteArray::number(i % 10) + "000000";
        const QByteArray expected = (i == 0 ? QByteArray("M6000000") : QByteArray()) + frame;
        const std::size_t from = probe.Count();
        const auto start = std::chrono::steady_clock::now();
        probe.Publish(Prefix + QStringLiteral("drive"),
                      QStringLiteral(R"({"id":%1,"direction":"%2","speed":%3})")
                          .arg(i)
                          .arg(QLatin1Char(directions[i % 5]))
                          .arg(i % 10)
                          .toUtf8());
        const QByteArray got = peer.Receive(int(expected.size()), 10000);
        const auto end = std::chrono::steady_clock::now();
        if (got != expected) {
            std::printf("  command %d: the line got \"%s\", not \"%s\"\n", i, got.constData(),
                        expected.constData());
            return false;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        // The next command once this one is done, so that each is timed alone.
        if (!probe.WaitFor(Prefix + QStringLiteral("result"), AnyPayload, 10000, from)) {
            std::printf("  command %d: no result\n", i);
            return false;
        }
    }
    const double median = Median(ms);
    const double max = *std::max_element(ms.begin(), ms.end());
    std::printf("\ncommand to frame over %d drive commands, 115200 baud (frame on the line: %.2f ms)\n",
                commands, frameMs);
    std::printf("  median %7.2f ms   max %7.2f ms   target median <= %.2f ms  %s\n", median, max,
                20 + frameMs,
                g_smoke                  ? "(smoke: not judged)"
                : median <= 20 + frameMs ? "met"
                                         : "MISSED");
    return true;
}

void Idle(pid_t bridge)
{
    const int ms = g_smoke ? 1000 : 20000;
    double timer = 0;
    {
        QTimer empty;
        empty.start(10);
        timer = PercentOf(::getpid(), ms);
    }
    const double idle = PercentOf(bridge, ms);
    std::printf("\nidle processor use over %.1f s, line open and silent\n", ms / 1000.0);
    std::printf("  an empty 10 ms Qt timer   %6.3f %% of a core\n", timer);
    std::printf("  the bridge                %6.3f %% of a core   target <= %.3f %%  %s\n", idle, timer / 4,
                g_smoke             ? "(smoke: not judged)"
                : idle <= timer / 4 ? "met"
                                    : "MISSED");
}

void Memory(pid_t bridge, PtyPeer &peer)
{
    const int stepMs = g_smoke ? 1500 : 60000;
    const int steps = g_smoke ? 3 : 30;
    std::printf("\nmemory over %d read-backs (one every %s)\n", steps, g_smoke ? "1 s" : "minute");
    Run(stepMs);
    (void)peer.ReceiveAll(50);
    const std::int64_t first = ProcessMemory(bridge, "VmRSS");
    std::int64_t last = first;
    for (int i = 0; i < steps; ++i) {
        Run(stepMs);
        (void)peer.ReceiveAll(50);
        last = ProcessMemory(bridge, "VmRSS");
        std::printf("  after %2d   %8.2f MiB\n", i + 1, last / 1048576.0);
    }
    const double growth = (last - first) / 1048576.0;
    std::printf("  growth %+.2f MiB   target within 1 MiB  %s\n", growth,
                g_smoke         ? "(smoke: not judged)"
                : growth <= 1.0 ? "met"
                                : "MISSED");
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Each part's table as soon as it is done.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    g_smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    TestBroker broker;
    if (!broker.IsValid()) {
        std::fprintf(stderr, "Could not start the broker (%s)\n", qPrintable(broker.Error()));
        return 1;
    }
    PtyPeer peer;
    // The board stays silent: the read-backs find no answer and go on, every byte
    // they send is taken by the benchmark.
    BridgeProcess bridge(broker,
                         {QStringLiteral("--device"), peer.DevicePath(), QStringLiteral("--line"),
                          QStringLiteral("115200,N,8,1"), QStringLiteral("--delay"), QStringLiteral("1")},
                         QStringLiteral("bench"),
                         PlainBroker(broker) << QStringLiteral("--refresh")
                                             << (g_smoke ? QStringLiteral("1s") : QStringLiteral("1m")));
    MqttProbe probe(broker.Port(), {Prefix + QStringLiteral("#")});
    if (!probe.WaitFor(Prefix + QStringLiteral("availability"),
                       [](const QByteArray &p) { return p == "online"; })) {
        std::fprintf(stderr, "Could not bring the bridge online (%s)\n", bridge.Errors().constData());
        return 1;
    }
    // The first read-back (no answers) is over once the line has been quiet a while.
    Run(1500);
    (void)peer.ReceiveAll(300);
    if (g_smoke) {
        // The refresh each second would stand between the commands: a plain count.
        Run(100);
    }
    const int commands = g_smoke ? 20 : 200;
    bool ok = true;
    if (!g_smoke) {
        ok = CommandToFrame(probe, peer, commands);
    } else {
        // In the smoke run a read-back may run before a command: the frame is looked
        // for among what the line got.
        const std::size_t from = probe.Count();
        probe.Publish(Prefix + QStringLiteral("drive"), R"({"id":0,"direction":"F","speed":1})");
        ok = probe.WaitFor(Prefix + QStringLiteral("result"), AnyPayload, 10000, from).has_value();
        const QByteArray got = peer.ReceiveAll(500);
        ok = ok && got.contains("F1000000");
        std::printf("\ncommand to frame (smoke): the frame %s\n", ok ? "arrived" : "did NOT arrive");
    }
    Idle(pid_t(bridge.Pid()));
    Memory(pid_t(bridge.Pid()), peer);
    if (!bridge.Terminate()) {
        std::fprintf(stderr, "The bridge did not end cleanly (%s)\n", bridge.Errors().constData());
        return 1;
    }
    return ok ? 0 : 1;
}
