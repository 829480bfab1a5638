#pragma once

#include <QString>

class BoardController;
class QWidget;
enum class Sequence;

// Shows how far a sequence that pauses for the board has got ("Reading the
// board's settings: 3 of 9"), over `statusLine` (the line-settings status line
// beside the connection status line, which no sequence changes), from its start
// to its end. It moves no control: it lies over the status line, as large as it
// is, and is hidden otherwise.
void ShowSequenceProgress(BoardController &controller, QWidget *statusLine);

// The text for a sequence's progress after `sent` of its `frames`; empty for a
// sequence that does not pause.
QString SequenceProgressText(Sequence sequence, int sent, int frames);
