// Measures the receive log view at its size in the main window, fed in 10 ms ticks:
// the cost of one tick (append plus the repaint it causes) with 1, 10 and 100 MB
// already in the log, for lines of 60 characters and for text without any line
// break; the memory the log takes per byte (time stamps included: they are kept
// for every line); the time to copy the whole log; and that the log's text is
// exactly what was sent. Then: resizing, scrolling and repainting one very long
// line, word-wrapped, with and without blanks; the memory per line of short
// lines; and finding in 100 MB, with the longest stretch the search held the
// event loop (the receive poll waits that long at most).
// Usage: bench_receive_log [--smoke]   (--smoke: 1 MB only, few ticks)

#include "app/receivelog/ReceiveLog.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>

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
    char At(qint64 i) const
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
    QByteArray Piece(qint64 from, qint64 n) const
    {
        QByteArray bytes(n, Qt::Uninitialized);
        for (qint64 i = 0; i < n; ++i)
            bytes[i] = At(from + i);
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

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

std::unique_ptr<ReceiveLog> shownLog()
{
    auto log = std::make_unique<ReceiveLog>();
    QFont font = log->font();
    font.setBold(true);
    log->setFont(font);
    log->resize(353, 421);
    log->show();
    QCoreApplication::processEvents();
    return log;
}

// One line of `length` bytes: words of 1 to 12 letters, or one word without end.
QByteArray longLine(qint64 length, bool blanks)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = blanks && (i * 7919) % 13 == 0 ? ' ' : char('a' + i % 26);
    return bytes;
}

void benchLongLines(bool smoke)
{
    std::printf("\nword-wrapped long lines: times in ms (median / max of 20)\n");
    std::printf("%-22s %7s %17s %17s %17s\n", "line", "MB", "resize", "scroll+paint", "repaint");
    // Last, a whole log of lines that each wrap, where a resize rewraps every line.
    for (const int kind : {0, 1, 2}) {
        const bool blanks = kind == 0;
        const qint64 length = kind == 2 ? (smoke ? 8 : 100) * MB : (smoke ? 1 : 5) * MB;
        auto log = shownLog();
        if (kind == 2) {
            const Stream stream{true};
            for (qint64 sent = 0; sent < length; sent += 64 * 1024)
                log->Append(stream.Piece(sent, 64 * 1024));
        } else {
            log->Append(longLine(length, blanks));
            log->Append("\r\n");
        }
        std::vector<double> resize, scroll, repaint;
        for (int i = 0; i < 20; ++i) {
            QElapsedTimer timer;
            timer.start();
            log->resize(i % 2 ? 353 : 301, 421);
            log->viewport()->repaint();
            resize.push_back(msSince(timer));

            timer.restart();
            log->verticalScrollBar()->setValue(
                int(log->verticalScrollBar()->maximum() * qint64(i * 37 % 20) / 20));
            log->viewport()->repaint();
            scroll.push_back(msSince(timer));

            timer.restart();
            log->viewport()->repaint();
            repaint.push_back(msSince(timer));
        }
        const auto cell = [](const std::vector<double> &v) {
            return QByteArray::number(percentile(v, 0.5), 'f', 3) + " / "
                   + QByteArray::number(*std::max_element(v.begin(), v.end()), 'f', 3);
        };
        const char *name = kind == 0 ? "words of 1-12 letters" : kind == 1 ? "no blank" : "log of 60/line";
        std::printf("%-22s %7lld %17s %17s %17s\n", name, static_cast<long long>(length / MB),
                    cell(resize).constData(), cell(scroll).constData(), cell(repaint).constData());
    }
}

void benchLineMemory(bool smoke)
{
    // Short lines are the worst case for what each line costs: its start, its
    // extent for wrapping and its time stamp.
    std::printf("\nmemory per line (line start, wrap extent, time stamp)\n");
    std::printf("%-12s %9s %10s %16s\n", "line", "lines", "B/line", "B/line past text");
    for (const int width : {8, 60}) {
        malloc_trim(0);
        auto log = shownLog();
        const qint64 before = residentBytes();
        const qint64 lines = smoke ? 100000 : 4000000;
        const QByteArray line = QByteArray(width - 2, 'x') + "\r\n";
        const QByteArray block = line.repeated(int(64 * 1024 / line.size()));
        const qint64 perBlock = 64 * 1024 / line.size();
        for (qint64 sent = 0; sent < lines; sent += perBlock)
            log->Append(block);
        QCoreApplication::processEvents();
        const double bytes = double(residentBytes() - before);
        const double perLine = bytes / double(log->LineCount());
        std::printf("%-12s %9lld %10.2f %16.2f\n", (QByteArray::number(width) + " bytes").constData(),
                    static_cast<long long>(log->LineCount()), perLine, perLine - width);
    }
}

void benchFind(bool smoke)
{
    std::printf("\nfind in the log: ms to the answer, and the longest the event loop was held\n");
    std::printf("%-26s %7s %10s %12s %6s\n", "search", "log MB", "answer ms", "longest ms", "found");
    auto log = shownLog();
    const qint64 size = (smoke ? 8 : 100) * MB;
    const Stream stream{true};
    for (qint64 sent = 0; sent < size; sent += 64 * 1024)
        log->Append(stream.Piece(sent, 64 * 1024));
    log->Append("the needle at the end\r\n");
    log->verticalScrollBar()->setValue(0);

    struct Case {
        const char *name;
        QByteArray needle;
        bool matchCase;
    };
    for (const Case &c :
         {Case{"next match, 100 MB on", "needle", true}, Case{"next match, any case", "NEEDLE", false},
          Case{"no match", "absent", true}, Case{"no match, any case", "ABSENT", false}}) {
        log->SetSelection(0, 0);
        log->verticalScrollBar()->setValue(0);
        bool done = false;
        bool found = false;
        const auto connection = QObject::connect(log.get(), &ReceiveLog::FindDone, [&](bool f) {
            done = true;
            found = f;
        });
        QElapsedTimer timer;
        timer.start();
        QElapsedTimer gap;
        gap.start();
        double longest = 0;
        log->Find(c.needle, c.matchCase, false);
        longest = std::max(longest, msSince(gap));
        while (!done) {
            gap.restart();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, msSince(gap));
        }
        const double answer = msSince(timer);
        QObject::disconnect(connection);
        std::printf("%-26s %7lld %10.1f %12.1f %6s\n", c.name, static_cast<long long>(size / MB), answer,
                    longest, found ? "yes" : "no");
        std::fflush(stdout);
    }
}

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
    std::printf("%-9s %7s %7s %9s %8s %8s %9s %9s %6s\n", "text", "log MB", "tick B", "median", "p99", "max",
                "mem B/B", "copy ms", "exact");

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
                log->Append(stream.Piece(sent, n));
                sent += n;
            }
            QCoreApplication::processEvents();
            const double memory = double(residentBytes() - before) / double(sent);

            std::vector<Result> results;
            for (const int tickSize : tickSizes) {
                std::vector<double> samples;
                samples.reserve(size_t(ticks));
                for (int t = 0; t < ticks; ++t) {
                    const QByteArray bytes = stream.Piece(sent, tickSize);
                    QElapsedTimer timer;
                    timer.start();
                    log->Append(bytes);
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
            log->SelectAll();
            log->Copy();
            const double copyMs = double(copyTimer.nsecsElapsed()) / 1e6;
            const bool copied = QGuiApplication::clipboard()->text().size() == sent;
            QGuiApplication::clipboard()->clear();

            const bool exact = copied && log->Size() == sent && log->Text() == stream.Piece(0, sent);
            allExact = allExact && exact;
            for (size_t i = 0; i < tickSizes.size(); ++i)
                std::printf("%-9s %7lld %7d %9.3f %8.3f %8.3f %9.3f %9.1f %6s\n",
                            lines ? "60/line" : "no break", static_cast<long long>(preload), tickSizes[i],
                            results[i].median, results[i].p99, results[i].max, memory, copyMs,
                            exact ? "yes" : "NO");
            std::fflush(stdout);
        }
    }
    benchLongLines(smoke);
    benchLineMemory(smoke);
    benchFind(smoke);
    return allExact ? 0 : 1;
}
