// Feeds the real main window through a pseudo-terminal from the simulated board's
// stream mode, and measures:
//  - the drain rate of a flood (the board sending as fast as the line takes it),
//    with every byte checked against what the board sent, and the longest piece of
//    work the interface thread did in one go meanwhile (a tick, a refill, a layout,
//    a paint: every event delivered from the event loop, timed);
//  - the cost of a real 10 ms tick (the receive poll plus the repaint it causes) at
//    115, 922 and 3000 bytes a tick, with 1, 10 and 100 MB already in the log, for
//    lines of 60 characters and for text without line breaks.
// Usage: bench_receive_flood [--smoke]

#include "app/Form1.h"
#include "app/Startup.h"
#include "app/receivelog/ReceiveLog.h"
#include "bench/BenchBoard.h"
#include "board/StreamPattern.h"
#include "device/BoardController.h"
#include "tests/support/FormControls.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 MB = 1024 * 1024;
bool g_smoke = false;
int g_failures = 0;

// Times every event the event loop delivers (not the ones sent from inside another).
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        // Read before delivery: the receiver may be gone afterwards.
        const char *const receiverClass = receiver->metaObject()->className();
        const int eventType = int(event->type());
        QElapsedTimer clock;
        clock.start();
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        longestMs = std::max(longestMs, ms);
        overBudget += ms > 8.0 ? 1 : 0;
        if (ms > 8.0 && qEnvironmentVariableIsSet("VANTRELO_BENCH_SHOW_LONG_EVENTS"))
            std::printf("    %.2f ms: event %d to a %s\n", ms, eventType, receiverClass);
        return handled;
    }
    void Reset() { longestMs = 0, overBudget = 0; }
    double longestMs = 0;
    int overBudget = 0;

private:
    int m_depth = 0;
};

// A missed target fails a full run; a smoke run only shows the benchmark still
// works, so there only wrong bytes fail it.
void Count(bool exact, bool met)
{
    if (!exact || (!met && !g_smoke))
        ++g_failures;
}

void CloseConsole(Form1 *form)
{
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The log's text after the board's greeting-free stream: equal to what was sent?
bool LogIsTheStream(const Form1 &form, qint64 from, int lineLength)
{
    const QByteArray log = Ui(form).receiveLog->Text().mid(from);
    const std::string sent = StreamText(0, log.size(), lineLength);
    return log.size() > 0 && std::memcmp(log.constData(), sent.data(), sent.size()) == 0;
}

void Drain(int lineLength)
{
    const qint64 total = (g_smoke ? 4 : 100) * MB;
    BenchBoard board({QStringLiteral("--stream"), QStringLiteral("0"), QStringLiteral("--stream-line"),
                      QString::number(lineLength), QStringLiteral("--stream-bytes"), QString::number(total)});
    Form1 *form = StartConsole();
    Ui(*form).baudField->setEditText(QStringLiteral("115200"));
    QElapsedTimer clock;
    clock.start();
    auto *app = static_cast<TimedApplication *>(qApp);
    form->ConnectReaction();  // the first frame starts the stream
    app->Reset();
    // A plain event loop: QTest::qWait sleeps between its rounds of events.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (Ui(*form).receiveLog->Size() >= total || clock.elapsed() >= 120000)
            loop.quit();
    });
    check.start(5);
    loop.exec();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const bool exact = Ui(*form).receiveLog->Size() == total && LogIsTheStream(*form, 0, lineLength);
    const double rate = double(Ui(*form).receiveLog->Size()) / MB / seconds;
    const bool met = exact && rate >= 20.0 && app->overBudget == 0;
    Count(exact, met);
    std::printf("  %-10s %6lld MB %8.2f s %8.1f MB/s  exact %-3s  longest %6.2f ms, %d over 8 ms  %s\n",
                lineLength ? "60/line" : "no break", static_cast<long long>(total / MB), seconds, rate,
                exact ? "yes" : "NO", app->longestMs, app->overBudget, met ? "met" : "MISSED");
    CloseConsole(form);
}

double Percentile(std::vector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[std::min(samples.size() - 1, size_t(p * double(samples.size())))];
}

void TickCost(int lineLength, qint64 prefillMb, int bytesPerTick)
{
    BenchBoard board({QStringLiteral("--stream"), QString::number(bytesPerTick * 100),
                      QStringLiteral("--stream-line"), QString::number(lineLength)});
    Form1 *form = StartConsole();
    Ui(*form).baudField->setEditText(QStringLiteral("115200"));
    // The log already holds prefillMb of text, put there directly.
    const QByteArray block = QByteArray::fromStdString(StreamText(0, MB, lineLength));
    for (qint64 i = 0; i < prefillMb; ++i)
        Ui(*form).receiveLog->Append(block);
    const qint64 before = Ui(*form).receiveLog->Size();
    Ui(*form).pollTimer->blockSignals(true);  // the ticks are run and timed here instead
    form->ConnectReaction();

    const int ticks = g_smoke ? 30 : 300;
    std::vector<double> costs;
    QElapsedTimer clock;
    for (int t = 0; t < ticks; ++t) {
        QTest::qWait(10);
        clock.start();
        form->Controller().ReceivePoll();
        Ui(*form).receiveLog->viewport()->repaint();
        costs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const double median = Percentile(costs, 0.5);
    const double p99 = Percentile(costs, 0.99);
    const bool exact = LogIsTheStream(*form, before, lineLength);
    const bool target = prefillMb == 100 && bytesPerTick == 922;
    const bool met = exact && (!target || (median <= 2.0 && p99 <= 8.0));
    Count(exact, met);
    std::printf("  %-10s %6lld MB %7d B %9.3f %9.3f   exact %-3s %s\n", lineLength ? "60/line" : "no break",
                static_cast<long long>(prefillMb), bytesPerTick, median, p99, exact ? "yes" : "NO",
                target ? (met ? "met" : "MISSED") : "");
    CloseConsole(form);
}

}  // namespace

int main(int argc, char **argv)
{
    g_smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    TimedApplication app(argc, argv);

    std::printf("flood drain through the real window on %s (target >= 20 MB/s, every byte exact,\n"
                "no single piece of work on the interface thread over 8 ms)\n",
                qPrintable(QGuiApplication::platformName()));
    for (int line : {60, 0})
        Drain(line);

    if (qEnvironmentVariableIsSet("VANTRELO_BENCH_DRAIN_ONLY"))
        return g_failures ? 1 : 0;
    std::printf("\nreal tick cost, ms (target at 922 B a tick with 100 MB: median <= 2, p99 <= 8)\n");
    std::printf("  %-10s %9s %9s %9s %9s\n", "text", "in log", "a tick", "median", "p99");
    const std::vector<qint64> prefills = g_smoke ? std::vector<qint64>{1} : std::vector<qint64>{1, 10, 100};
    const std::vector<int> rates = g_smoke ? std::vector<int>{922} : std::vector<int>{115, 922, 3000};
    for (int line : {60, 0})
        for (qint64 prefill : prefills)
            for (int rate : rates)
                TickCost(line, prefill, rate);

    if (g_smoke)
        std::printf("\nsmoke run %s (targets are judged by a full run)\n", g_failures ? "FAILED" : "passed");
    else
        std::printf("\n%s\n", g_failures ? "some targets were missed" : "all targets met");
    return g_failures ? 1 : 0;
}
