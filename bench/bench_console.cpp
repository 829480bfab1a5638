// Measures the console against the line's physical limits, with the simulated
// board answering at line speed:
//  - pacing: a whole read-back (nine queries) and a whole Apply (eight frames and
//    the read-back that checks them) at 1200, 9600 and 115200 baud with the default
//    delay factor 1, beside the line's physical minimum, and whether every field
//    came back right;
//  - idle: processor time over a stretch with the line open and silent, and closed;
//  - start-up: process start to the first shown window (median of 10), and the
//    idle program's memory;
//  - motion: press-to-frame latency of a motion button, against the pause after it.
// Usage: bench_console [--smoke]

#include "app/Form1.h"
#include "app/Startup.h"
#include "bench/BenchBoard.h"
#include "tests/support/FormControls.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

bool g_smoke = false;
int g_failures = 0;

// A missed target fails a full run; a smoke run only shows the benchmark still
// works, so there only wrong results fail it.
void CountTarget(bool met)
{
    if (!met && !g_smoke)
        ++g_failures;
}

// Presses OK on every message box and remembers when the first one was shown.
class BoxCloser : public QObject {
public:
    explicit BoxCloser(const QElapsedTimer &clock) : m_clock(clock)
    {
        qApp->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->accept();
            }
        });
        m_timer.start(1);
    }
    ~BoxCloser() override { qApp->removeEventFilter(this); }
    double shownAtMs = -1;
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && shownAtMs < 0 && qobject_cast<QMessageBox *>(watched))
            shownAtMs = double(m_clock.nsecsElapsed()) / 1e6;
        return false;
    }

private:
    const QElapsedTimer &m_clock;
    QTimer m_timer;
};

void CloseConsole(Form1 *form)
{
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Characters each sequence puts on the line, both ways, while it runs, with the
// board's reply forms: the read-back's ten frames (8 each) and the nine replies
// ("0050:1\n" x5, "0100:07\n" x2, "01/02/07\r\n", "12:30:05\r\n"; the answer to the
// end frame comes after the sequence); Apply's eight frames and their replies
// ("OK\r\n" x4, "Alarm 07:30 on\r\n", "Date 01/02/07\r\n", "Time 12:30:00\r\n",
// "Settings saved\r\n"), then the read-back that checks what the board kept.
constexpr int ReadBackCharacters = 10 * 8 + 5 * 7 + 2 * 8 + 10 + 10;
constexpr int ApplyCharacters = 8 * 8 + 4 * 4 + 16 + 15 + 15 + 16 + ReadBackCharacters;

void SetKnownValues(Form1 &form)
{
    Ui(form).lampFlag->setChecked(true);
    Ui(form).modalityFlag->setChecked(false);
    Ui(form).crashFlag->setChecked(true);
    Ui(form).explorerFlag->setChecked(false);
    Ui(form).alarmOnFlag->setChecked(true);
    Ui(form).alarmHour->setText(QStringLiteral("07"));
    Ui(form).alarmMinute->setText(QStringLiteral("30"));
    Ui(form).dateDay->setText(QStringLiteral("01"));
    Ui(form).dateMonth->setText(QStringLiteral("02"));
    Ui(form).dateYear->setText(QStringLiteral("07"));
    Ui(form).timeHour->setText(QStringLiteral("12"));
    Ui(form).timeMinute->setText(QStringLiteral("30"));
    Ui(form).timeSecond->setText(QStringLiteral("00"));
}

void ClearValues(Form1 &form)
{
    for (QCheckBox *box : {Ui(form).explorerFlag, Ui(form).lampFlag, Ui(form).modalityFlag,
                           Ui(form).crashFlag, Ui(form).alarmOnFlag})
        box->setChecked(false);
    for (QLineEdit *field :
         {Ui(form).dateDay, Ui(form).dateMonth, Ui(form).dateYear, Ui(form).timeHour, Ui(form).timeMinute,
          Ui(form).timeSecond, Ui(form).alarmHour, Ui(form).alarmMinute})
        field->clear();
}

bool ReadBackMatches(const Form1 &form)
{
    const int seconds = Ui(form).timeSecond->text().toInt();
    return Ui(form).lampFlag->isChecked() && !Ui(form).modalityFlag->isChecked()
           && Ui(form).crashFlag->isChecked() && !Ui(form).explorerFlag->isChecked()
           && Ui(form).alarmOnFlag->isChecked() && Ui(form).alarmHour->text() == "07"
           && Ui(form).alarmMinute->text() == "30" && Ui(form).dateDay->text() == "01"
           && Ui(form).dateMonth->text() == "02" && Ui(form).dateYear->text() == "07"
           && Ui(form).timeHour->text() == "12" && Ui(form).timeMinute->text() == "30"
           && Ui(form).timeSecond->text().size() == 2 && seconds >= 0 && seconds < 10;
}

void PacingAt(int baud)
{
    BenchBoard board;
    if (!board.Ready()) {
        std::printf("%8d  the simulated board did not start\n", baud);
        ++g_failures;
        return;
    }
    Form1 *form = StartConsole();
    Ui(*form).baudField->setEditText(QString::number(baud));
    Ui(*form).delayField->setText(QStringLiteral("1"));
    form->ConnectReaction();
    QTest::qWait(400);  // the greeting reaches the log

    QElapsedTimer clock;
    SetKnownValues(*form);
    BoxCloser closer(clock);
    clock.start();
    form->Setting().SettingsApply();
    const double applyMs = closer.shownAtMs;
    const bool applied = closer.texts == QStringList{QStringLiteral("System has been updated!")};
    QTest::qWait(400);  // the board's answers to Apply reach the log

    ClearValues(*form);
    clock.restart();
    form->Setting().SettingsReadBack();
    const double readBackMs = double(clock.nsecsElapsed()) / 1e6;
    const bool right = applied && ReadBackMatches(*form);
    CloseConsole(form);

    const auto report = [&](const char *what, double ms, int characters, int pauses) {
        const double minimumMs = characters * 10.0 * 1000.0 / baud;
        const double limitMs = 1.5 * minimumMs + 20.0 * pauses;
        const bool met = ms >= 0 && ms <= limitMs && right;
        CountTarget(met);
        g_failures += right ? 0 : 1;
        std::printf("%8d  %-9s %10.1f %12.1f %8.2f %10.1f  %-5s %s\n", baud, what, ms, minimumMs,
                    ms / minimumMs, limitMs, right ? "yes" : "NO", met ? "met" : "MISSED");
    };
    report("apply", applyMs, ApplyCharacters, 8 + 9);
    report("read-back", readBackMs, ReadBackCharacters, 9);
}

void Pacing()
{
    std::printf("\npacing, delay factor 1, simulated board answering at line speed\n");
    std::printf("%8s  %-9s %10s %12s %8s %10s  %-5s %s\n", "baud", "sequence", "elapsed ms", "physical ms",
                "ratio", "target ms", "right", "target");
    const std::vector<int> speeds = g_smoke ? std::vector<int>{115200} : std::vector<int>{1200, 9600, 115200};
    for (int baud : speeds)
        PacingAt(baud);
}

double IdlePercent(int ms)
{
    // A plain event loop: QTest::qWait would add a wake-up of its own every 10 ms.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const double before = CpuSeconds();
    loop.exec();
    return (CpuSeconds() - before) * 100.0 / (ms / 1000.0);
}

void Idle()
{
    const int ms = g_smoke ? 500 : 10000;
    std::printf("\nidle processor use over %.1f s (target <= 0.5 %% of one core)\n", ms / 1000.0);
    {
        // What the machine charges for any 10 ms timer, before the console exists.
        QTimer empty;
        empty.start(10);
        std::printf("  an empty 10 ms Qt timer   %6.2f %%  (this machine's floor for a 10 ms poll)\n",
                    IdlePercent(ms));
    }
    BenchBoard board({QStringLiteral("--silent")});
    Form1 *form = StartConsole();
    IdlePercent(300);  // let start-up work settle
    const auto measure = [&](const char *state) {
        const double percent = IdlePercent(ms);
        const bool met = percent <= 0.5;
        CountTarget(met);
        std::printf("  line %-20s %6.2f %%  %s\n", state, percent, met ? "met" : "MISSED");
    };
    measure("closed");
    form->ConnectReaction();
    IdlePercent(300);  // the greeting is taken
    measure("open and silent");
    CloseConsole(form);
}

long ResidentKiB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// In a child process: start the console, report once the window is shown, then
// its memory after a short idle.
int StartupChild()
{
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    PortLinks links;
    Form1 *form = StartConsole();
    QCoreApplication::processEvents();
    std::printf("shown\n");
    std::fflush(stdout);
    QTest::qWait(200);
    std::printf("%ld\n", ResidentKiB());
    std::fflush(stdout);
    CloseConsole(form);
    return 0;
}

void Startup(const char *self)
{
    const int runs = g_smoke ? 2 : 10;
    std::vector<double> times;
    long memory = 0;
    for (int run = 0; run < runs; ++run) {
        QProcess child;
        QElapsedTimer clock;
        clock.start();
        child.start(QString::fromLocal8Bit(self), {QStringLiteral("--startup-child")});
        child.waitForReadyRead(10000);
        while (!child.canReadLine() && child.waitForReadyRead(10000)) { }
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        child.waitForFinished(10000);
        const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
        if (lines.size() > 1)
            memory = lines[1].toLong();
    }
    std::printf("\nstart-up: process start to shown window, median of %d: %.1f ms; idle memory %.1f MiB\n",
                runs, Median(times), memory / 1024.0);
}

void Motion()
{
    const int presses = g_smoke ? 3 : 20;
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    PortLinks links;
    PtyPeer peer;
    links.Link(1, peer.DevicePath());
    Form1 *form = StartConsole();
    Ui(*form).baudField->setEditText(QStringLiteral("9600"));
    Ui(*form).delayField->setText(QStringLiteral("1"));
    form->EnsurePortOpen();

    std::vector<double> latencies, reactions;
    for (int press = 0; press < presses; ++press) {
        std::atomic<qint64> arrivedNs{-1};
        QElapsedTimer clock;
        clock.start();
        std::thread reader([&] {
            QByteArray got;
            while (got.size() < 8 && clock.elapsed() < 2000) {
                pollfd p{peer.MasterFd(), POLLIN, 0};
                if (::poll(&p, 1, 1) > 0) {
                    char buffer[64];
                    const ssize_t n = ::read(peer.MasterFd(), buffer, sizeof buffer);
                    if (n > 0)
                        got.append(buffer, n);
                }
            }
            arrivedNs = clock.nsecsElapsed();
        });
        const qint64 pressedNs = clock.nsecsElapsed();
        form->Driving().MotionButtonReaction('F');
        const qint64 returnedNs = clock.nsecsElapsed();
        reader.join();
        latencies.push_back(double(arrivedNs - pressedNs) / 1e6);
        reactions.push_back(double(returnedNs - pressedNs) / 1e6);
    }
    CloseConsole(form);
    const double latency = Median(latencies);
    const double reaction = Median(reactions);
    const bool before = latency < reaction;
    CountTarget(before);
    std::printf("\nmotion at 9600 baud, factor 1: press-to-frame %.3f ms (median of %d), "
                "whole reaction with its pause %.1f ms; frame leaves before the pause: %s\n",
                latency, presses, reaction, before ? "yes" : "NO");
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--startup-child") == 0) {
        QApplication app(argc, argv);
        return StartupChild();
    }
    g_smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    QApplication app(argc, argv);
    Pacing();
    Idle();
    Startup(argv[0]);
    Motion();
    if (g_smoke)
        std::printf("\nsmoke run %s (targets are judged by a full run)\n", g_failures ? "FAILED" : "passed");
    else
        std::printf("\n%s\n", g_failures ? "some targets were missed" : "all targets met");
    return g_failures ? 1 : 0;
}
