#pragma once

// A read-back through the real console under X, its pauses long: the processor
// time the whole console process uses meanwhile (the pauses must wait, not spin),
// the repaint delay an X client sees while it runs, and how soon the window
// answers the window manager's ping throughout. The board is a scripted one on a
// pseudo-terminal; the Setting tab is entered with a click, as an operator would.

#include "bench/ConsoleProcess.h"
#include "bench/ProcessStats.h"
#include "bench/WholeProgramReport.h"
#include "bench/XProbe.h"
#include "settings/SettingsRecords.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/ScriptedBoard.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <vector>

namespace SequenceWait {

// Where the tabs "Commands" and "Setting" are clicked, inside the window (the
// menu bar above the row of tabs).
constexpr int CommandsTabX = 46;
constexpr int SettingTabX = 230;
constexpr int TabRowY = 44;

inline void WriteSettings(const QString &workDir, int factor)
{
    QFile file(workDir + QStringLiteral("/Setting.ini"));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(SettingsRecords::EncodeNumber(1) + *SettingsRecords::EncodeText("9600")
               + *SettingsRecords::EncodeText("None") + *SettingsRecords::EncodeText("8")
               + *SettingsRecords::EncodeText("1") + SettingsRecords::EncodeInt32(factor));
}

// Enters the Setting tab and waits until the board has received the read-back's
// end frame, calling `meanwhile` until then; false when it never came.
template <typename Meanwhile>
bool ReadBack(ConsoleProcess &console, ScriptedBoard &board, int timeoutMs, Meanwhile meanwhile)
{
    console.ClickAt(CommandsTabX, TabRowY);
    Pause(300);
    const qsizetype before = board.Received().count("C0071000");
    console.ClickAt(SettingTabX, TabRowY);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (board.Received().count("C0071000") == before) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        meanwhile();
    }
    return true;
}

// Returns the number of targets missed (none in a smoke run, which judges only
// that the read-backs ran).
inline int Run(bool smoke, Report &report, PortLinks &links, const QString &restoreDevice)
{
    // Factor 100 at 9600 baud: nine pauses of 4.5 s. A smoke run keeps them short.
    const int factor = smoke ? 4 : 100;
    const int readBackMs = 9 * factor * 45 * 3 + 10000;
    PtyPeer peer;
    links.Link(1, peer.DevicePath());
    QTemporaryDir work;
    WriteSettings(work.path(), factor);
    int missed = 0;
    {
        XProbe x;
        ConsoleProcess console(work.path());
        if (!x.IsValid() || !console.WaitForWindow(x) || !console.Connect()) {
            report.Row("sequence waits", "the console did not start", "", false);
            links.Link(1, restoreDevice);
            return 1;
        }
        ScriptedBoard board(peer);
        ScriptKnownSettings(board);
        board.Start();

        // Processor time with nothing but the read-back going on.
        const std::int64_t cpuBefore = ProcessCpuNs(console.Pid());
        const auto started = std::chrono::steady_clock::now();
        const bool quietRan = ReadBack(console, board, readBackMs, [] { Pause(20); });
        const double wallMs
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        const double cpuPercent = double(ProcessCpuNs(console.Pid()) - cpuBefore) / 1e4 / wallMs;

        // Then again, probed from outside throughout: repaints and pings.
        std::vector<double> repaints;
        std::vector<double> pings;
        const ScreenArea area = console.ProbeArea(x);
        const bool probedRan = ReadBack(console, board, readBackMs, [&] {
            repaints.push_back(x.RepaintAfterCover(area, 20, 2000));
            for (int i = 0; i < 4; ++i) {
                pings.push_back(x.PingReply(console.Window(), 2000));
                Pause(40);
            }
        });
        const auto worst = [](const std::vector<double> &v) {
            if (v.empty() || std::find(v.begin(), v.end(), -1.0) != v.end())
                return -1.0;
            return *std::max_element(v.begin(), v.end());
        };
        const double repaintMax = worst(repaints);
        const double pingMax = worst(pings);
        const bool ran = quietRan && probedRan;
        missed += ran ? 0 : 1;
        report.Row(Figure("read-back at factor %d, 9600 baud, twice", factor), ran ? "ran" : "DID NOT END",
                   "ran", ran);
        const bool cpuMet = cpuPercent <= 1.0;
        report.Row("  console's processor time during it",
                   Figure("%.2f %% of %.1f s", cpuPercent, wallMs / 1000), "<= 1 % of its wall time",
                   cpuMet || smoke);
        const bool repaintMet = repaintMax >= 0 && repaintMax <= 30;
        report.Row("  repaint delay meanwhile, maximum",
                   Figure("%.1f ms over %zu probes", repaintMax, repaints.size()), "<= 30 ms",
                   repaintMet || smoke);
        const bool pingMet = pingMax >= 0 && pingMax <= 100;
        report.Row("  _NET_WM_PING answered, slowest",
                   Figure("%.1f ms over %zu pings", pingMax, pings.size()), "<= 100 ms", pingMet || smoke);
        if (!smoke)
            missed += (cpuMet ? 0 : 1) + (repaintMet ? 0 : 1) + (pingMet ? 0 : 1);
    }
    links.Link(1, restoreDevice);
    return missed;
}

}  // namespace SequenceWait
