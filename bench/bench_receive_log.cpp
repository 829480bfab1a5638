// Measures the receive log view at its size in the main window, fed in 10 ms ticks:
// the cost of one tick (append plus the repaint it causes) with 1, 10 and 100 MB
// already in the log, for lines of 60 characters and for text without any line
// break; the memory the log takes per byte; the time to copy the whole log; and
// that the log's text is exactly what was sent.
// Usage: bench_receive_log [--smoke]   (--smoke: 1 MB only, few ticks)

#include "app/receivelog/ReceiveLog.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 MB = 1024 * 1024;

// The stream the board "sends": byte i of it, so that any stretch can be rebuilt
// to check the log against without keeping a copy while memory is measured.
struct Stream {
    bool lines;
    char at(qint64 i) const
    {
        if (!lines)
            return char(' ' + i % 95);
        const qint64 column = i % 62;
        if (column == 60)
            return '\r';
        if (column == 61)
            return '\n';
        return char('a' + (i / 62 + column) % 26);
    }
    QByteArray piece(qint64 from, qint64 n) const
    {
        QByteArray bytes(n, Qt::Uninitialized);
        for (qint64 i = 0; i < n; ++i)
            bytes[i] = at(from + i);
        return bytes;
    }
};

qint64 residentBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

double percentile(std::vector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    const size_t index = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
    return samples[index];
}

struct Result {
    double median = 0;
    double p99 = 0;
    double max = 0;
};

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const std::vector<qint64> preloads = smoke ? std::vector<qint64>{1} : std::vector<qint64>{1, 10, 100};
    const std::vector<int> tickSizes{115, 922, 3000};
    const int ticks = smoke ? 30 : 500;
    bool allExact = true;

    std::printf("receive log, 353 x 421 px, %d ticks per row; times in ms, memory in bytes per byte of log\n",
                ticks);
    std::printf("%-9s %7s %7s %9s %8s %8s %9s %9s %6s\n", "text", "log MB", "tick B", "median", "p99",
                "max", "mem B/B", "copy ms", "exact");

    for (const bool lines : {true, false}) {
        const Stream stream{lines};
        for (const qint64 preload : preloads) {
            malloc_trim(0);
            auto log = std::make_unique<ReceiveLog>();
            QFont font = log->font();
            font.setBold(true);
            log->setFont(font);
            log->resize(353, 421);
            log->show();
            QCoreApplication::processEvents();

            const qint64 before = residentBytes();
            qint64 sent = 0;
            const qint64 block = 64 * 1024;
            while (sent < preload * MB) {
                const qint64 n = std::min(block, preload * MB - sent);
                log->append(stream.piece(sent, n));
                sent += n;
            }
            QCoreApplication::processEvents();
            const double memory = double(residentBytes() - before) / double(sent);

            std::vector<Result> results;
            for (const int tickSize : tickSizes) {
                std::vector<double> samples;
                samples.reserve(size_t(ticks));
                for (int t = 0; t < ticks; ++t) {
                    const QByteArray bytes = stream.piece(sent, tickSize);
                    QElapsedTimer timer;
                    timer.start();
                    log->append(bytes);
                    log->viewport()->repaint();
                    QCoreApplication::processEvents();
                    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
                    sent += tickSize;
                }
                results.push_back({percentile(samples, 0.5), percentile(samples, 0.99),
                                   *std::max_element(samples.begin(), samples.end())});
            }

            QElapsedTimer copyTimer;
            copyTimer.start();
            log->selectAll();
            log->copy();
            const double copyMs = double(copyTimer.nsecsElapsed()) / 1e6;
            const bool copied = QGuiApplication::clipboard()->text().size() == sent;
            QGuiApplication::clipboard()->clear();

            const bool exact = copied && log->size() == sent && log->text() == stream.piece(0, sent);
            allExact = allExact && exact;
            for (size_t i = 0; i < tickSizes.size(); ++i)
                std::printf("%-9s %7lld %7d %9.3f %8.3f %8.3f %9.3f %9.1f %6s\n", lines ? "60/line" : "no break",
                            static_cast<long long>(preload), tickSizes[i], results[i].median, results[i].p99,
                            results[i].max, memory, copyMs, exact ? "yes" : "NO");
            std::fflush(stdout);
        }
    }
    return allExact ? 0 : 1;
}
