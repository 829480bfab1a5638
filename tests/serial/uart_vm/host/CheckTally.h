#pragma once

#include <string>
#include <vector>

// Collects the guest's CHECK lines and the host's own checks, prints each on its
// own line and ends with a summary. Checks named in the known-failing list (ids
// or shell patterns such as "second-open.root.*.lines", separated by commas) are
// reported as XFAIL when they fail and do not fail the run; the list is empty by
// default, so every check counts.
class CheckTally {
public:
    explicit CheckTally(const std::string &knownFailing);

    // A console line "CHECK PASS|FAIL <id> <evidence>"; false for other lines.
    bool TakeGuestLine(const std::string &line);
    void Record(const std::string &id, bool pass, const std::string &evidence);

    int Checks() const { return m_passed + m_failed + m_knownFailed + m_knownPassed; }
    int GuestChecks() const { return m_guestChecks; }
    // Prints the summary; true when the run passes.
    bool Summarise(bool guestFinished);

private:
    bool KnownFailing(const std::string &id) const;

    std::vector<std::string> m_known;
    int m_passed = 0;
    int m_failed = 0;
    int m_knownFailed = 0;
    int m_knownPassed = 0;
    int m_guestChecks = 0;
};
