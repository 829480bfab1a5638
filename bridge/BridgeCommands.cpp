/*
 * Turns command payloads into checked requests, writes a set request over the board's settings and
 * builds the JSON reply. ParseSet and ParseDrive read their payload through ObjectOf, then check
 * it field by field and stop at the first bad one; ParseSend takes raw text instead. The request
 * is stored as the last step, so a failed parse leaves it empty and gives an error, never a
 * half-filled request. WithRequest expects values that passed these checks and does no range
 * checks of its own. No state is kept between calls.
 */
#include "bridge/BridgeCommands.h"

#include "device/Escapes.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <chrono>
#include <cmath>

namespace {

// The payload as one JSON object, or why it is not one.
std::optional<QJsonObject> ObjectOf(const QByteArray &payload, QString &error)
{
    // The size is tested before the parser runs, so an oversized payload costs no parsing. The
    // limit is inclusive: 1024 bytes pass, 1025 do not.
    if (payload.size() > MaxCommandPayload) {
        error = QStringLiteral("payload too large (%1 bytes, at most %2)")
                    .arg(payload.size())
                    .arg(MaxCommandPayload);
        return std::nullopt;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &parse);
    if (parse.error != QJsonParseError::NoError) {
        error = QStringLiteral("not JSON (%1 at offset %2)").arg(parse.errorString()).arg(parse.offset);
        return std::nullopt;
    }
    // Valid JSON may still be an array, which has no named fields to read.
    if (!doc.isObject()) {
        error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

QString NotA(const QString &key, const char *what)
{
    return QStringLiteral("%1 must be %2").arg(key, QLatin1String(what));
}

// Nothing is converted: 1, "true" and null are refused. As in the other Take functions for single
// values, the target is written only on success and otherwise keeps what it held.
bool TakeBool(const QJsonValue &value, const QString &key, std::optional<bool> &into, QString &error)
{
    if (!value.isBool()) {
        error = NotA(key, "true or false");
        return false;
    }
    into = value.toBool();
    return true;
}

bool TakeInt(const QJsonValue &value, const QString &key, int low, int high, std::optional<int> &into,
             QString &error)
{
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::floor(number)) {
        error = NotA(key, "a whole number");
        return false;
    }
    // The range is compared while the number is still a double, because converting a double that
    // does not fit an int is undefined. 1e12 is stopped here and never reaches the cast.
    if (number < low || number > high) {
        error = QStringLiteral("%1 is out of range (%2 to %3)").arg(key).arg(low).arg(high);
        return false;
    }
    into = int(number);
    return true;
}

// "DD/MM/YY" or "HH:MM:SS": three numbers of one or two digits within their ranges.
bool TakeTriple(const QJsonValue &value, const QString &key, QChar separator, const std::array<int, 3> &low,
                const std::array<int, 3> &high, std::optional<std::array<int, 3>> &into, QString &error)
{
    // The separator alone picks the wording of the error, so a third kind of triple would need its
    // own text here.
    const char *form = separator == QLatin1Char('/') ? "a date \"DD/MM/YY\"" : "a time \"HH:MM:SS\"";
    const QStringList parts = value.toString().split(separator);
    if (!value.isString() || parts.size() != 3) {
        error = NotA(key, form);
        return false;
    }
    std::array<int, 3> numbers = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok);
        // toInt also takes signs and surrounding blanks, so the first and last character must be
        // digits too. "+5" converts to 5 but is refused for its front, and "007" for its length;
        // "7" and "07" both give 7.
        const bool digits = parts[i].size() >= 1 && parts[i].size() <= 2 && parts[i].front().isDigit()
                            && parts[i].back().isDigit();
        if (!ok || !digits) {
            error = NotA(key, form);
            return false;
        }
        if (numbers[i] < low[i] || numbers[i] > high[i]) {
            error = QStringLiteral("%1 is out of range (%2)").arg(key, value.toString());
            return false;
        }
    }
    // Stored only once all three parts have passed, so a bad last part leaves the target as it
    // was.
    into = numbers;
    return true;
}

// Writes straight into the request, so a bad second field can leave the first one set; that has no
// effect, since ParseSet then drops the whole request. An empty object is accepted and changes
// nothing.
bool TakeAlarm(const QJsonValue &value, SetRequest &r, QString &error)
{
    if (!value.isObject()) {
        error = NotA(QStringLiteral("alarm"), "an object of hours, minutes and on");
        return false;
    }
    const QJsonObject alarm = value.toObject();
    for (auto it = alarm.begin(); it != alarm.end(); ++it) {
        // The prefixed key is for messages only, so that an error names "alarm.hours" and not just
        // "hours"; the comparisons below use the bare key.
        const QString key = QStringLiteral("alarm.") + it.key();
        bool ok = false;
        if (it.key() == QLatin1String("hours"))
            ok = TakeInt(it.value(), key, 0, 23, r.alarmHours, error);
        else if (it.key() == QLatin1String("minutes"))
            ok = TakeInt(it.value(), key, 0, 59, r.alarmMinutes, error);
        else if (it.key() == QLatin1String("on"))
            ok = TakeBool(it.value(), key, r.alarmOn, error);
        else
            error = QStringLiteral("unknown field %1").arg(key);
        if (!ok)
            return false;
    }
    return true;
}

// Maps a top-level key to its type and limits. A new setting needs a branch here, a member in
// SetRequest and a step in WithRequest, or it is refused or has no effect.
bool TakeSetField(const QString &key, const QJsonValue &value, SetRequest &r, QString &error)
{
    if (key == QLatin1String("lampBeep"))
        return TakeBool(value, key, r.lampBeep, error);
    if (key == QLatin1String("modalityBeep"))
        return TakeBool(value, key, r.modalityBeep, error);
    if (key == QLatin1String("crashBeep"))
        return TakeBool(value, key, r.crashBeep, error);
    if (key == QLatin1String("explorer"))
        return TakeBool(value, key, r.explorer, error);
    if (key == QLatin1String("alarm"))
        return TakeAlarm(value, r, error);
    if (key == QLatin1String("date"))
        return TakeTriple(value, key, QLatin1Char('/'), {1, 1, 0}, {31, 12, 99}, r.date, error);
    if (key == QLatin1String("time"))
        return TakeTriple(value, key, QLatin1Char(':'), {0, 0, 0}, {23, 59, 59}, r.time, error);
    if (key == QLatin1String("now")) {
        // TakeBool fills an optional while the request's own member is a plain bool, hence the
        // detour. {"now":false} is therefore valid and means the same as leaving it out.
        std::optional<bool> now;
        if (!TakeBool(value, key, now, error))
            return false;
        r.now = *now;
        return true;
    }
    error = QStringLiteral("unknown field %1").arg(key);
    return false;
}

// Pads to the two-character form the settings hold: 7 gives "07", 23 stays "23".
QString TwoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

void SetKnown(BoardSettings &s, std::initializer_list<SettingField> fields)
{
    for (const SettingField field : fields)
        s.SetUnknown(field, false);
}

}  // namespace

Parsed<SetRequest> ParseSet(const QByteArray &payload)
{
    Parsed<SetRequest> parsed;
    const auto object = ObjectOf(payload, parsed.error);
    if (!object)
        return parsed;
    // The id is read before the fields are checked, so that a refused command can still be
    // answered with it. It stays undefined if the payload was no JSON object.
    parsed.id = object->value(QStringLiteral("id"));
    SetRequest request;
    // QJsonObject iterates in key order, not in the order sent, so with several bad fields the
    // error names the first by key.
    for (auto it = object->begin(); it != object->end(); ++it) {
        if (it.key() != QLatin1String("id") && !TakeSetField(it.key(), it.value(), request, parsed.error))
            return parsed;
    }
    // Tested after the loop because it depends on several fields at once. "now":false beside a
    // date is no conflict.
    if (request.now && (request.date || request.time)) {
        parsed.error = QStringLiteral("now and date or time both set the clock; give one");
        return parsed;
    }
    // An object without settings, such as {} or one with only an id, still gives a request, in
    // which nothing is set.
    parsed.request = request;
    return parsed;
}

Parsed<DriveRequest> ParseDrive(const QByteArray &payload)
{
    Parsed<DriveRequest> parsed;
    const auto object = ObjectOf(payload, parsed.error);
    if (!object)
        return parsed;
    parsed.id = object->value(QStringLiteral("id"));
    DriveRequest request;
    for (auto it = object->begin(); it != object->end(); ++it) {
        if (it.key() == QLatin1String("id"))
            continue;
        if (it.key() == QLatin1String("direction")) {
            const QString d = it.value().toString();
            // contains looks for a substring, so the length must be tested too: "FB" and the empty
            // string are both found in "FBLRS".
            if (!it.value().isString() || d.size() != 1 || !QStringLiteral("FBLRS").contains(d)) {
                parsed.error = NotA(QStringLiteral("direction"), "one of F, B, L, R and S");
                return parsed;
            }
            request.direction = char(d.front().unicode());
        } else if (it.key() == QLatin1String("speed")) {
            if (!TakeInt(it.value(), it.key(), 0, 9, request.speed, parsed.error))
                return parsed;
        } else {
            parsed.error = QStringLiteral("unknown field %1").arg(it.key());
            return parsed;
        }
    }
    // Tests whether the fields are present, not their values, so {"speed":0} is a complete command
    // while {"id":1} alone is refused.
    if (!request.direction && !request.speed) {
        parsed.error = QStringLiteral("drive needs a direction or a speed");
        return parsed;
    }
    parsed.request = request;
    return parsed;
}

// The payload is not JSON, so there is no id to take: it stays undefined, and a reply built from
// it has none.
Parsed<std::string> ParseSend(const QByteArray &payload)
{
    Parsed<std::string> parsed;
    if (payload.size() > MaxCommandPayload) {
        parsed.error = QStringLiteral("payload too large (%1 bytes, at most %2)")
                           .arg(payload.size())
                           .arg(MaxCommandPayload);
        return parsed;
    }
    if (payload.isEmpty()) {
        parsed.error = QStringLiteral("nothing to send");
        return parsed;
    }
    std::string error;
    // A payload that does not decode is refused whole, with the decoder's own message as the
    // error; no partial bytes are passed on.
    const auto bytes = DecodeEscapes(payload.toStdString(), &error);
    if (!bytes) {
        parsed.error = QString::fromStdString(error);
        return parsed;
    }
    parsed.request = *bytes;
    return parsed;
}

// Works on its own copy and returns it, so the caller's settings stay unchanged. Members the
// request does not give keep both their value and their unknown mark.
BoardSettings WithRequest(BoardSettings s, const SetRequest &r)
{
    // Value and unknown mark are changed together: a value written without clearing its mark would
    // still be reported as null by StateJson.
    const auto flag = [&s](const std::optional<bool> &given, bool BoardSettings::*field, SettingField which) {
        if (given) {
            s.*field = *given;
            SetKnown(s, {which});
        }
    };
    flag(r.lampBeep, &BoardSettings::lampBeep, SettingField::LampBeep);
    flag(r.modalityBeep, &BoardSettings::modalityBeep, SettingField::ModalityBeep);
    flag(r.crashBeep, &BoardSettings::crashBeep, SettingField::CrashBeep);
    flag(r.explorer, &BoardSettings::explorer, SettingField::Explorer);
    flag(r.alarmOn, &BoardSettings::alarmOn, SettingField::AlarmOn);
    if (r.alarmHours) {
        s.alarmHours = TwoDigits(*r.alarmHours);
        SetKnown(s, {SettingField::AlarmHours});
    }
    if (r.alarmMinutes) {
        s.alarmMinutes = TwoDigits(*r.alarmMinutes);
        SetKnown(s, {SettingField::AlarmMinutes});
    }
    // The array's order is day, month, year, as TakeTriple read it: {5, 3, 24} becomes "05", "03"
    // and "24".
    if (r.date) {
        s.day = TwoDigits((*r.date)[0]);
        s.month = TwoDigits((*r.date)[1]);
        s.year = TwoDigits((*r.date)[2]);
        s.dateAt.reset();
        SetKnown(s, {SettingField::Day, SettingField::Month, SettingField::Year});
    }
    if (r.time) {
        s.hours = TwoDigits((*r.time)[0]);
        s.minutes = TwoDigits((*r.time)[1]);
        s.seconds = TwoDigits((*r.time)[2]);
        s.timeAt.reset();
        SetKnown(s, {SettingField::Hours, SettingField::Minutes, SettingField::Seconds});
    }
    if (r.now) {
        // Read right beside the wall clock so that both stand for the same moment; unlike the wall
        // clock, the steady clock does not jump when the system time is changed.
        const auto steadyNow = std::chrono::steady_clock::now();
        // One reading serves all six fields. Separate readings could fall on either side of
        // midnight and pair the old date with the new time.
        const QDateTime now = QDateTime::currentDateTime();
        s.day = TwoDigits(now.date().day());
        s.month = TwoDigits(now.date().month());
        // Only the year within the century is kept: 2005 gives 5 and so "05".
        s.year = TwoDigits(now.date().year() % 100);
        s.hours = TwoDigits(now.time().hour());
        s.minutes = TwoDigits(now.time().minute());
        s.seconds = TwoDigits(now.time().second());
        SetKnown(s, {SettingField::Day, SettingField::Month, SettingField::Year, SettingField::Hours,
                     SettingField::Minutes, SettingField::Seconds});
        // The fields hold the whole second: it began the milliseconds ago the clock shows.
        s.dateAt = s.timeAt = steadyNow - std::chrono::milliseconds(now.time().msec());
    }
    return s;
}

QByteArray ResultJson(const QString &command, bool ok, const QString &message, const QJsonValue &id)
{
    QJsonObject result{{QStringLiteral("command"), command},
                       {QStringLiteral("ok"), ok},
                       {QStringLiteral("message"), message}};
    // Only an undefined id is left out. A sender's "id":null is a value like others and is echoed
    // as null.
    if (!id.isUndefined())
        result.insert(QStringLiteral("id"), id);
    return QJsonDocument(result).toJson(QJsonDocument::Compact);
}
