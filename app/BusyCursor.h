#pragma once

class BoardController;
class QObject;

// Shows the busy pointer while the controller runs a sequence that pauses for the
// board, and takes it away when the sequence ends, also when it ends early. Call
// before anything else listens to the controller's outcomes, so that the pointer
// is gone before a message about one shows.
void ShowBusyDuringPauses(BoardController &controller, QObject *context);
