// The controller's line actions: a modem line set, a break held and ended. On a
// network line each waits up to 2 s for the server's confirmation; as a sequence,
// that wait runs on the event loop with the operator's input held.
#include "device/BoardController.h"

Outcome BoardController::SetModemLine(ModemLine line, bool up)
{
    if (!m_line.PortOpen())
        return {Sequence::LineAction, SerialCode::PortNotOpen, false, {}};
    if (!Begin(Sequence::LineAction))
        return Busy(Sequence::LineAction);
    const SerialCode code = line == ModemLine::Dtr ? m_line.SetDTREnable(up) : m_line.SetRTSEnable(up);
    // Stopped while the confirmation was waited for: the request went, unconfirmed.
    if (code != SerialCode::Ok && m_stop != Ending::Ran)
        return FinishStopped(Sequence::LineAction, 0, 1);
    if (code == SerialCode::Ok)
        emit SequenceProgress(Sequence::LineAction, 1, 1);
    return Finish(Sequence::LineAction, code);
}

Outcome BoardController::SendBreak(std::chrono::milliseconds hold)
{
    if (!m_line.PortOpen())
        return {Sequence::LineAction, SerialCode::PortNotOpen, false, {}};
    if (!Begin(Sequence::LineAction))
        return Busy(Sequence::LineAction);
    const SerialCode on = m_line.SetBreak(true);
    if (on != SerialCode::Ok && m_stop != Ending::Ran)
        return FinishStopped(Sequence::LineAction, 0, 2);
    if (on != SerialCode::Ok)
        return Finish(Sequence::LineAction, on);
    emit SequenceProgress(Sequence::LineAction, 1, 2);
    // Held on the event loop where the thread runs one, reading arrivals meanwhile;
    // a stop cuts it short.
    m_line.WaitUntil(std::chrono::steady_clock::now() + hold);
    // Ended whatever came meanwhile: a line is never left held in a break. After a
    // stop the request still goes, its confirmation not waited for; a line closed
    // meanwhile holds no break.
    const SerialCode off = m_line.PortOpen() ? m_line.SetBreak(false) : SerialCode::Ok;
    if (m_stop != Ending::Ran)
        return FinishStopped(Sequence::LineAction, 1, 2);
    if (off == SerialCode::Ok)
        emit SequenceProgress(Sequence::LineAction, 2, 2);
    End();
    const Outcome outcome{Sequence::LineAction,          off, false, {}, Ending::Ran,
                          off == SerialCode::Ok ? 2 : 1, 2};
    emit SequenceFinished(outcome);
    return outcome;
}
