#pragma once

#include "serial/SerialCodes.h"

#include <QString>

#include <initializer_list>

class BoardController;
class QWidget;
struct Outcome;

// A modal message box with an information icon and a single OK button; returns
// when the operator closes it.
void InfoBox(QWidget *parent, const QString &text, const QString &title);

// The title of every serial failure the console reports.
inline const char *const FailureTitle = "Problemi";
// The title of the console's own notices.
inline const char *const NoticeTitle = "Vantrelo";

struct FailureMessage {
    SerialCode code;
    const char *text;  // UTF-8
};

// Shows the message a reaction has for a failure code under FailureTitle; codes the
// table does not list show nothing.
void ReportFailure(QWidget *parent, SerialCode code, std::initializer_list<FailureMessage> table);

// The same for a sequence's outcome: an open that failed for a reason the table has
// no words for says what the port reaches and why it would not open, "Could not
// open Comm1 (reason)"; every other code shows the table's text, or nothing. With
// `what` given, a failure the table has no words for that left the line open (a
// write the line did not take) says so too, "Could not <what> (reason)"; one that
// lost the line is told by the status line.
void ReportOutcome(QWidget *parent, const BoardController &controller, const Outcome &outcome,
                   std::initializer_list<FailureMessage> table, const QString &what = {});

// For a sequence that was stopped (or never began, another one running): says so,
// "Could not <what> (stopped after ...)", unless it was stopped untold, and returns
// true; false for any other outcome, which is then the caller's to report.
bool ReportStopped(QWidget *parent, const BoardController &controller, const Outcome &outcome,
                   const QString &what);
