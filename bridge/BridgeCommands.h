#pragma once

#include "device/BoardSettings.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>
#include <string>

// The bridge's commands as plain values, parsed and checked before anything goes
// to the board: a payload that is not what its topic takes gives the reason and
// no command.

// The largest payload a command topic takes.
inline constexpr qsizetype MaxCommandPayload = 1024;

// …/set: the state's shape, every field optional.
struct SetRequest {
    std::optional<bool> lampBeep;
    std::optional<bool> modalityBeep;
    std::optional<bool> crashBeep;
    std::optional<bool> explorer;
    std::optional<int> alarmHours;
    std::optional<int> alarmMinutes;
    std::optional<bool> alarmOn;
    std::optional<std::array<int, 3>> date;  // day, month, year in the century
    std::optional<std::array<int, 3>> time;  // hours, minutes, seconds
    bool now = false;  // the date and time from this computer's clock
};

// …/drive: a motion, or only the speed the next motions take.
struct DriveRequest {
    std::optional<char> direction;  // F, B, L, R or S
    std::optional<int> speed;  // 0 to 9
};

// The outcome of parsing one payload: the request, or the error. `id` is the
// payload's own "id", echoed in the result so that a sender can match them.
template <typename Request> struct Parsed {
    std::optional<Request> request;
    QString error;
    QJsonValue id = QJsonValue(QJsonValue::Undefined);
};

Parsed<SetRequest> ParseSet(const QByteArray &payload);
Parsed<DriveRequest> ParseDrive(const QByteArray &payload);
// …/send: raw text with the command line's escapes (\r, \n, \t, \\, \xHH).
Parsed<std::string> ParseSend(const QByteArray &payload);

// The read-back with the request's values written over it: a value given is
// known, whatever the board answered; a date or time given no longer runs on.
BoardSettings WithRequest(BoardSettings settings, const SetRequest &request);

// The result of one command: {"command":…,"ok":…,"message":…[,"id":…]}.
QByteArray ResultJson(const QString &command, bool ok, const QString &message,
                      const QJsonValue &id = QJsonValue(QJsonValue::Undefined));
