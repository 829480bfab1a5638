// Drives the real console executable as a separate process under an X server,
// fed through a pseudo-terminal, and measures from outside:
//  - start-up to the window mapped;
//  - idle processor use with the line closed and open and silent, beside an empty
//    10 ms Qt timer measured in the same run;
//  - processor use at steady line rates (115200 and 921600 baud, 60-byte lines),
//    beside a bare program that polls a pty every 10 ms for the same stream;
//  - a 100 MB flood with and without line breaks: drain rate beside a plain
//    pseudo-terminal reader in the same run, memory growth per byte of log, memory
//    after Clear Log Text, processor time per MB, and the repaint delay seen by an
//    X client that covers part of the window and uncovers it, over many probes;
//  - a read-back with long pauses: the console's processor time meanwhile, the
//    repaint delay and how soon it answers the window manager's ping.
// Connect, Clear and Save As are operated through the keyboard and mouse with
// xdotool; every log is saved through the log's own Save As and compared byte for
// byte with what was sent.
// Usage: bench_whole_program [--smoke] [--only startup|sequence|idle|rates|flood]
//        (needs DISPLAY and QT_QPA_PLATFORM=xcb)

#include "bench/ConsoleProcess.h"
#include "bench/ProcessStats.h"
#include "bench/PtyFlood.h"
#include "bench/SequenceWait.h"
#include "bench/WholeProgramReport.h"
#include "bench/XProbe.h"
#include "board/StreamPattern.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::int64_t MB = 1024 * 1024;
bool g_smoke = false;
int g_failures = 0;
std::string g_only;  // one part of the run, for looking into it

bool Runs(const char *part)
{
    return g_only.empty() || g_only == part;
}
Report g_report;

// Published figures from another machine, for comparison only.
constexpr double OtherConsoleDrain = 7.9;

void Judge(bool met)
{
    if (!met && !g_smoke)
        ++g_failures;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double Max(const std::vector<double> &v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Percentage of one core that `pid` uses over `ms` milliseconds.
double CpuPercent(pid_t pid, int ms)
{
    const std::int64_t before = ProcessCpuNs(pid);
    Pause(ms);
    return double(ProcessCpuNs(pid) - before) / 1e4 / ms;
}

// A plain reader of a pseudo-terminal: raw line, poll and read, every byte checked.
double PlainReaderRate(const std::string &text, bool &exact)
{
    PtyPeer peer;
    const int fd = ::open(peer.DevicePath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    std::vector<char> buffer(64 * 1024);
    std::int64_t got = 0;
    exact = true;
    const auto start = std::chrono::steady_clock::now();
    {
        PtyFlood flood(peer.MasterFd(), text);
        while (got < std::int64_t(text.size())) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                break;
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n <= 0)
                continue;
            exact = exact && std::memcmp(buffer.data(), text.data() + got, size_t(n)) == 0;
            got += n;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    exact = exact && got == std::int64_t(text.size());
    return double(got) / MB / seconds;
}

void StartUp(const QString &workDir)
{
    const int runs = g_smoke ? 2 : 10;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        XProbe x;
        ConsoleProcess console(workDir);
        const auto window = x.WaitForMap(console.Pid(), 10000);
        if (window)
            times.push_back(console.SinceStartMs());
    }
    const bool ran = int(times.size()) == runs;
    g_failures += ran ? 0 : 1;
    const double median = Median(times);
    const double worst = Max(times);
    Judge(ran && worst < 100);
    g_report.Row("start-up to window mapped under X", Figure("%.1f ms median, %.1f max", median, worst),
                 "< 100 ms", ran && worst < 100);
}

// The caret stands still this long after the last key or click.
constexpr int CaretRestMs = 5000;

// Measures idle use (when `measure`) and connects; false when Connect failed.
bool Idle(ConsoleProcess &console, PtyPeer &board, bool measure)
{
    const int ms = g_smoke || !measure ? 300 : 10000;
    double timerFloor = 0;
    {
        ConsoleProcess emptyTimer(QCoreApplication::applicationFilePath(), {QStringLiteral("--empty-timer")});
        Pause(300);
        timerFloor = CpuPercent(emptyTimer.Pid(), ms);
    }
    if (measure && !g_smoke)
        Pause(CaretRestMs + 500);
    const double closed = CpuPercent(console.Pid(), ms);
    if (!console.Connect() || board.Receive(8, 5000) != "X0000000") {
        std::printf("  Connect did not reach the board\n");
        return false;
    }
    Pause(measure && !g_smoke ? CaretRestMs + 500 : 500);
    const double silent = CpuPercent(console.Pid(), ms);
    if (!measure)
        return true;
    const double limit = timerFloor / 4;
    g_report.Row("empty 10 ms Qt timer, same run", Figure("%.3f %% of a core", timerFloor), "(reference)",
                 true);
    for (const auto &[what, percent] :
         {std::pair{"idle, line closed", closed}, {"idle, line open and silent", silent}}) {
        Judge(percent <= limit);
        g_report.Row(what, Figure("%.3f %%", percent), Figure("<= %.3f %% (1/4 timer)", limit),
                     percent <= limit);
    }
    return true;
}

// The least a reader can spend on a stream it must pass on within 10 ms: a bare
// program that wakes every 10 ms and reads what its pseudo-terminal holds.
int BarePoll(const char *path)
{
    const int fd = ::open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 1;
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ::poll(nullptr, 0, 10);
        while (::read(fd, buffer.data(), buffer.size()) > 0) { }
    }
}

// Processor use of the bare poller for the same stream, as a floor for the figure.
double BarePollPercent(const std::string &text, std::int64_t rate, int seconds)
{
    PtyPeer peer;
    ConsoleProcess poller(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--bare-poll"), peer.DevicePath()});
    Pause(300);
    PtyFlood flood(peer.MasterFd(), text, rate, 62);
    const double percent = CpuPercent(poller.Pid(), seconds * 1000);
    flood.Stop();
    return percent;
}

// Steady streams at real line rates; returns what was sent, to be checked in the log.
std::int64_t LineRates(ConsoleProcess &console, PtyPeer &board)
{
    const int seconds = g_smoke ? 1 : 10;
    std::int64_t offset = 0;
    for (const auto &[baud, limit] : {std::pair{115200, 0.3}, {921600, 1.0}}) {
        const std::int64_t rate = baud / 10;
        const std::string text = StreamText(offset, rate * seconds, 60);
        double percent = 0;
        {
            PtyFlood flood(board.MasterFd(), text, rate, 62);
            percent = CpuPercent(console.Pid(), seconds * 1000);
            flood.Stop();
            Pause(50);
            offset += flood.Sent();
        }
        Judge(percent <= limit);
        g_report.Row(Figure("steady stream at %d baud (%.1f KB/s)", baud, double(rate) / 1000),
                     Figure("%.3f %% of a core", percent), Figure("<= %.1f %%", limit), percent <= limit);
        g_report.Row("  bare 10 ms poll of a pty, same stream",
                     Figure("%.3f %%", BarePollPercent(text, rate, seconds)), "(floor, reference)", true);
    }
    return offset;
}

// Waits until the console has been idle for a while after the flood was sent.
double WaitUntilDrained(pid_t pid, const std::chrono::steady_clock::time_point &start)
{
    std::int64_t last = ProcessCpuNs(pid);
    auto lastBusy = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - lastBusy < std::chrono::milliseconds(150)) {
        Pause(5);
        const std::int64_t now = ProcessCpuNs(pid);
        if (now - last > 200000)  // more than 0.2 ms of work in 5 ms
            lastBusy = std::chrono::steady_clock::now();
        last = now;
        if (std::chrono::steady_clock::now() - start > std::chrono::minutes(5))
            break;
    }
    return std::chrono::duration<double>(lastBusy - start).count();
}

void Flood(ConsoleProcess &console, PtyPeer &board, XProbe &x, int lineLength, double plainRate)
{
    const std::int64_t total = (g_smoke ? 4 : 100) * MB;
    const std::string text = StreamText(0, total, lineLength);
    const char *kind = lineLength ? "60-byte lines" : "no line breaks";
    console.ClearLog();
    Pause(500);
    const std::int64_t baseline = ProcessMemory(console.Pid(), "VmRSS");
    const std::int64_t cpuBefore = ProcessCpuNs(console.Pid());
    std::int64_t peak = baseline;
    std::vector<double> repaints;
    const ScreenArea probeArea = console.ProbeArea(x);
    const auto start = std::chrono::steady_clock::now();
    double drained = 0;
    {
        PtyFlood flood(board.MasterFd(), text);
        while (!flood.Finished() && std::chrono::steady_clock::now() - start < std::chrono::minutes(5)) {
            const double ms = x.RepaintAfterCover(probeArea, 15, 2000);
            repaints.push_back(ms < 0 ? 2000 : ms);
            peak = std::max(peak, ProcessMemory(console.Pid(), "VmRSS"));
            Pause(10);
        }
        drained = WaitUntilDrained(console.Pid(), start);
        peak = std::max(peak, ProcessMemory(console.Pid(), "VmRSS"));
    }
    const double cpuSeconds = double(ProcessCpuNs(console.Pid()) - cpuBefore) / 1e9;
    const bool exact = console.SavedLogIs(text);
    console.ClearLog();
    Pause(1000);
    const std::int64_t afterClear = ProcessMemory(console.Pid(), "VmRSS");
    g_failures += exact ? 0 : 1;

    const double rate = double(total) / MB / drained;
    const double growth = double(peak - baseline) / double(total);
    const double median = Median(repaints);
    const double worst = Max(repaints);
    const double perMb = cpuSeconds / double(total / MB);
    const double rateTarget = std::max(plainRate / 2, 4 * OtherConsoleDrain);
    const bool rateMet = exact && rate >= rateTarget;
    const bool growthMet = growth <= 1.5;
    const bool givenBack = afterClear - baseline <= 16 * MB;
    const bool repaintMet = median <= 10 && worst <= 30;
    for (bool met : {rateMet, growthMet, givenBack, repaintMet})
        Judge(met);
    std::printf("\n  flood of %lld MB, %s, through the pty, the component, the poll and the window\n",
                static_cast<long long>(total / MB), kind);
    g_report.Row("  every byte, saved through Save As", exact ? "identical" : "DIFFERENT", "identical",
                 exact);
    g_report.Row("  drain rate", Figure("%.1f MB/s", rate),
                 Figure(">= %.1f (1/2 plain reader, 4x %.1f)", rateTarget, OtherConsoleDrain), rateMet);
    g_report.Row("  memory growth per byte of log",
                 Figure("%.2f (peak %.0f MiB over %.0f)", growth, double(peak) / MB, double(baseline) / MB),
                 "<= 1.5", growthMet);
    g_report.Row(
        "  memory after Clear Log Text",
        Figure("%.1f MiB (%+.1f over before)", double(afterClear) / MB, double(afterClear - baseline) / MB),
        "given back (<= +16 MiB)", givenBack);
    g_report.Row("  repaint after uncover",
                 Figure("median %.1f ms, max %.1f ms, %zu probes", median, worst, repaints.size()),
                 "median <= 10, max <= 30", repaintMet);
    g_report.Row("  processor time per MB", Figure("%.4f s", perMb), "(0.020 before; others 0.054-0.12)",
                 true);
}

int EmptyTimer(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTimer timer;
    // A slot that does next to nothing: only the timer's own wake-ups are measured.
    QObject::connect(&timer, &QTimer::timeout, &timer, &QTimer::isActive);
    timer.start(10);
    return app.exec();
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--empty-timer") == 0)
        return EmptyTimer(argc, argv);
    if (argc > 2 && std::strcmp(argv[1], "--bare-poll") == 0)
        return BarePoll(argv[2]);
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            g_smoke = true;
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            g_only = argv[++i];
    }
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("xcb")
        || qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("whole program: skipped (needs an X server: QT_QPA_PLATFORM=xcb and DISPLAY)\n");
        return 0;
    }
    XProbe x;
    if (!x.IsValid() || !ConsoleProcess::ToolsPresent()) {
        std::printf("whole program: could not reach the X server or find xdotool\n");
        return 1;
    }
    std::printf("whole program on platform xcb, X display %s%s\n", qgetenv("DISPLAY").constData(),
                g_smoke ? " (smoke run: short, judges bytes and that it ran, not times)" : "");

    PortLinks links;
    PtyPeer board;
    links.Link(1, board.DevicePath());
    QTemporaryDir work;
    if (Runs("startup"))
        StartUp(work.path());
    if (Runs("sequence"))
        g_failures += SequenceWait::Run(g_smoke, g_report, links, board.DevicePath());

    ConsoleProcess console(work.path());
    if (!console.WaitForWindow(x)) {
        std::printf("  the console's window did not appear\n");
        return 1;
    }
    if (!Idle(console, board, Runs("idle")))
        return 1;
    if (Runs("rates")) {
        const std::int64_t streamed = LineRates(console, board);
        const bool streamExact = console.SavedLogIs(StreamText(0, streamed, 60));
        g_failures += streamExact ? 0 : 1;
        g_report.Row("  steady streams, every byte saved through Save As",
                     streamExact ? "identical" : "DIFFERENT", "identical", streamExact);
    }
    if (!Runs("flood"))
        return g_failures ? 1 : 0;

    bool plainExact = false;
    const double plainRate = PlainReaderRate(StreamText(0, (g_smoke ? 4 : 100) * MB, 60), plainExact);
    g_failures += plainExact ? 0 : 1;
    g_report.Row("plain pty reader, same run", Figure("%.1f MB/s", plainRate),
                 plainExact ? "(reference)" : "WRONG BYTES", plainExact);
    for (int line : {60, 0})
        Flood(console, board, x, line, plainRate);

    if (g_smoke)
        std::printf("\nsmoke run %s (targets are judged by a full run)\n", g_failures ? "FAILED" : "passed");
    else
        std::printf("\n%s\n", g_failures ? "some targets were missed" : "all targets met");
    return g_failures ? 1 : 0;
}
