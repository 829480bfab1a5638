/*
 * Sorts check results into four counts, by pass or fail and by whether the id is listed as known
 * to fail, and prints each as it comes. Guest lines are parsed and passed on to Record, which can
 * also be called directly; Summarise turns the counts into the final verdict.
 */
#include "CheckTally.h"

#include <cstdio>
#include <fnmatch.h>
#include <sstream>

CheckTally::CheckTally(const std::string &knownFailing)
{
    std::stringstream list(knownFailing);
    for (std::string id; std::getline(list, id, ',');) {
        if (!id.empty())
            m_known.push_back(id);
    }
}

bool CheckTally::KnownFailing(const std::string &id) const
{
    for (const std::string &known : m_known) {
        // Entries are shell patterns: "line.bytes*" covers that check for all settings, while
        // square brackets form a character set and do not match themselves.
        if (::fnmatch(known.c_str(), id.c_str(), 0) == 0)
            return true;
    }
    return false;
}

bool CheckTally::TakeGuestLine(const std::string &line)
{
    std::istringstream words(line);
    std::string tag;
    std::string verdict;
    std::string id;
    if (!(words >> tag >> verdict >> id) || tag != "CHECK" || (verdict != "PASS" && verdict != "FAIL"))
        return false;
    std::string evidence;
    // With nothing after the id, the evidence stays empty and the line still counts.
    std::getline(words >> std::ws, evidence);
    // Counted here and not in Record, so results recorded directly stay out of the guest's number.
    ++m_guestChecks;
    Record(id, verdict == "PASS", evidence);
    return true;
}

void CheckTally::Record(const std::string &id, bool pass, const std::string &evidence)
{
    const char *mark = "PASS ";
    if (KnownFailing(id)) {
        mark = pass ? "XPASS" : "XFAIL";
        ++(pass ? m_knownPassed : m_knownFailed);
    } else {
        mark = pass ? "PASS " : "FAIL ";
        ++(pass ? m_passed : m_failed);
    }
    std::printf("%s %s: %s\n", mark, id.c_str(), evidence.c_str());
    std::fflush(stdout);
}

bool CheckTally::Summarise(bool guestFinished)
{
    // Known failures do not spoil the verdict, whether they fail or pass, but a run without a
    // single check does.
    const bool passed = guestFinished && m_failed == 0 && Checks() > 0;
    std::printf(
        "uart_vm summary: %d checks, %d passed, %d failed, %d known-failing (XFAIL), %d known-failing "
        "that passed (XPASS)%s -> %s\n",
        Checks(), m_passed, m_failed, m_knownFailed, m_knownPassed,
        guestFinished ? "" : ", the guest did not finish", passed ? "PASSED" : "FAILED");
    if (m_knownPassed > 0)
        std::printf(
            "uart_vm: checks marked known-failing now pass; take them off VANTRELO_UART_VM_KNOWN_FAILING\n");
    std::fflush(stdout);
    return passed;
}
