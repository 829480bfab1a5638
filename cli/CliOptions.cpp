/*
 * Parses the command line in two passes. The first walks the arguments once, looks each option up
 * in a table and lets that entry's setter check the value and store it in the options. The second
 * checks what depends on the whole line: whether each option belongs to the command, which options
 * exclude or need each other, and the command's own argument. The number fields for the board are
 * checked last. Only one error is reported, the first one met, and a request for help or the
 * version overrides it.
 */
#include "cli/CliOptions.h"

#include "cli/BrokerAddress.h"
#include "cli/WholeNumber.h"
#include "device/Escapes.h"
#include "device/NumberConversion.h"
#include "device/SettingsCheck.h"
#include "serial/LineSettings.h"

#include <QByteArray>
#include <QString>

#include <cctype>
#include <cmath>
#include <functional>
#include <limits>

namespace {

using Commands = unsigned;
// With every bit set, the mask test in CheckWhole passes for whichever command was given.
constexpr Commands AnyCommand = ~0u;
// The enumerator's position picks the bit: Read is 2, so its mask is 4, and Apply is 3, so its
// mask is 8. The enum must keep fewer enumerators than unsigned has bits.
constexpr Commands Bit(CliCommand c)
{
    return 1u << unsigned(c);
}

struct CommandName {
    const char *name;
    CliCommand command;
};
// Serves both directions, from word to command while parsing and from command to word in error
// texts. A new command needs an entry here, and the error texts that list the commands spell them
// out separately.
constexpr CommandName CommandNames[]
    = {{"ports", CliCommand::Ports},  {"read", CliCommand::Read}, {"apply", CliCommand::Apply},
       {"drive", CliCommand::Drive},  {"send", CliCommand::Send}, {"monitor", CliCommand::Monitor},
       {"bridge", CliCommand::Bridge}};

const char *NameOf(CliCommand command)
{
    for (const CommandName &c : CommandNames) {
        if (c.command == command)
            return c.name;
    }
    return "";
}

// Turns one option's value into options; returns an error text or "".
using Setter = std::function<std::string(const std::string &value, CliOptions &options)>;

// One row of the option table. The name includes its dashes, and a setter without a value is
// handed an empty string. The commands mask is not looked at while parsing, because an option may
// stand before the command it belongs to.
struct OptionSpec {
    const char *name;
    bool takesValue;
    Commands commands;
    Setter set;
};

std::string Invalid(const std::string &option, const std::string &value, const char *expected)
{
    return "invalid value \"" + value + "\" for " + option + " (" + expected + ")";
}

// The match is exact, so "ON" or "1" gives nullopt and becomes an error in the caller.
std::optional<bool> OnOff(const std::string &value)
{
    if (value == "on")
        return true;
    if (value == "off")
        return false;
    return std::nullopt;
}

// Builds a setter for one on/off field, chosen by a pointer to member. The field is an optional,
// so "off" stays distinct from an option that was not given, which keeps the board's value.
Setter OnOffInto(const char *option, std::optional<bool> ApplyChanges::*field)
{
    return [option, field](const std::string &value, CliOptions &o) -> std::string {
        const auto on = OnOff(value);
        if (!on)
            return Invalid(option, value, "on or off");
        o.apply.*field = *on;
        return {};
    };
}

// Splits "a:b" or "a/b/c" into exactly N parts.
template <size_t N>
std::optional<std::array<std::string, N>> SplitExactly(const std::string &text, char separator)
{
    std::array<std::string, N> parts;
    size_t start = 0;
    for (size_t i = 0; i < N; ++i) {
        // The last part runs to the end of the text. For "07:30" and two parts, the first ends at
        // 2 and the second covers 3 to 5, giving "07" and "30". Too few separators end here with
        // nullopt.
        const size_t end = i + 1 < N ? text.find(separator, start) : text.size();
        if (end == std::string::npos)
            return std::nullopt;
        parts[i] = text.substr(start, end - start);
        start = end + 1;
    }
    // A separator left in the last part means too many parts: "1:2:3" split in two leaves "2:3"
    // and is refused. Empty parts do pass, so ":" yields two empty texts.
    if (parts[N - 1].find(separator) != std::string::npos)
        return std::nullopt;
    return parts;
}

// Checks only the number of parts, not what they hold; their contents are checked in ChangesMisfit
// once the whole line is known. The form text serves only the error message.
template <size_t N>
Setter PartsInto(const char *option, char separator, const char *form,
                 std::optional<std::array<std::string, N>> ApplyChanges::*field)
{
    return [=](const std::string &value, CliOptions &o) -> std::string {
        auto parts = SplitExactly<N>(value, separator);
        if (!parts)
            return Invalid(option, value, form);
        o.apply.*field = std::move(*parts);
        return {};
    };
}

// An empty value is refused because an empty string in BridgeCliOptions stands for "not given",
// and CheckWhole relies on that for its pairing rules.
Setter TextInto(const char *option, const char *expected, std::string BridgeCliOptions::*field)
{
    return [option, expected, field](const std::string &value, CliOptions &o) -> std::string {
        if (value.empty())
            return Invalid(option, value, expected);
        o.bridge.*field = value;
        return {};
    };
}

const std::vector<OptionSpec> &Options()
{
    // Built on the first call and kept for the life of the process. FindOption hands out pointers
    // into this vector and the parser collects them, so it must not change afterwards.
    static const std::vector<OptionSpec> options = {
        {"--help", false, AnyCommand,
         [](const std::string &, CliOptions &o) {
             o.help = true;
             return std::string();
         }},
        {"--version", false, AnyCommand,
         [](const std::string &, CliOptions &o) {
             o.version = true;
             return std::string();
         }},
        {"--port", true, AnyCommand,
         [](const std::string &v, CliOptions &o) -> std::string {
             const auto n = WholeNumber(v);
             // The upper bound is 32767, the largest 16-bit signed value, which also makes the
             // narrowing to int lossless.
             if (!n || *n < 1 || *n > std::numeric_limits<std::int16_t>::max())
                 return Invalid("--port", v, "a port number, 1 for Comm1");
             o.line.port = int(*n);
             return {};
         }},
        {"--device", true, AnyCommand,
         [](const std::string &v, CliOptions &o) -> std::string {
             if (v.empty())
                 return Invalid("--device", v, "the path of a serial device");
             o.line.device = v;
             return {};
         }},
        {"--line", true, AnyCommand,
         [](const std::string &v, CliOptions &o) -> std::string {
             // The parse only tests the text; the text itself is stored, not the parsed result.
             if (!ParseLineSettings(v))
                 return Invalid("--line", v, "baud,parity,data,stop such as 9600,N,8,1");
             o.line.settings = v;
             return {};
         }},
        {"--delay", true, AnyCommand,
         [](const std::string &v, CliOptions &o) -> std::string {
             const auto factor = ConvertToInt32(v);
             if (!factor)
                 return Invalid("--delay", v, "a whole number, the pause factor");
             o.line.factor = *factor;
             return {};
         }},
        {"--settings", true, AnyCommand,
         [](const std::string &v, CliOptions &o) -> std::string {
             if (v.empty())
                 return Invalid("--settings", v, "a settings file");
             o.line.settingsFile = v;
             return {};
         }},
        {"--json", false, Bit(CliCommand::Read),
         [](const std::string &, CliOptions &o) {
             o.json = true;
             return std::string();
         }},
        {"--lamp-beep", true, Bit(CliCommand::Apply), OnOffInto("--lamp-beep", &ApplyChanges::lampBeep)},
        {"--modality-beep", true, Bit(CliCommand::Apply),
         OnOffInto("--modality-beep", &ApplyChanges::modalityBeep)},
        {"--crash-beep", true, Bit(CliCommand::Apply), OnOffInto("--crash-beep", &ApplyChanges::crashBeep)},
        {"--explorer", true, Bit(CliCommand::Apply), OnOffInto("--explorer", &ApplyChanges::explorer)},
        {"--alarm", true, Bit(CliCommand::Apply),
         PartsInto<2>("--alarm", ':', "HH:MM", &ApplyChanges::alarm)},
        {"--alarm-on", true, Bit(CliCommand::Apply), OnOffInto("--alarm-on", &ApplyChanges::alarmOn)},
        {"--date", true, Bit(CliCommand::Apply),
         PartsInto<3>("--date", '/', "DD/MM/YY", &ApplyChanges::date)},
        {"--time", true, Bit(CliCommand::Apply),
         PartsInto<3>("--time", ':', "HH:MM:SS", &ApplyChanges::time)},
        {"--now", false, Bit(CliCommand::Apply),
         [](const std::string &, CliOptions &o) {
             o.apply.now = true;
             return std::string();
         }},
        {"--no-verify", false, Bit(CliCommand::Apply),
         [](const std::string &, CliOptions &o) {
             o.apply.verify = false;
             return std::string();
         }},
        {"--speed", true, Bit(CliCommand::Drive),
         [](const std::string &v, CliOptions &o) -> std::string {
             if (v.size() != 1 || v[0] < '0' || v[0] > '9')
                 return Invalid("--speed", v, "0 to 9");
             o.speed = v[0] - '0';
             return {};
         }},
        {"--wait", true, Bit(CliCommand::Send),
         [](const std::string &v, CliOptions &o) -> std::string {
             bool ok = false;
             const double seconds = QByteArray::fromStdString(v).toDouble(&ok);
             // The isfinite test is needed because a NaN compares false with both bounds and would
             // otherwise pass.
             if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 86400)
                 return Invalid("--wait", v, "seconds, 0 or more");
             o.waitSeconds = seconds;
             return {};
         }},
        {"--broker", true, Bit(CliCommand::Bridge),
         [](const std::string &v, CliOptions &o) -> std::string {
             // Without a port in the text the port field is left alone. Its default of 0 later
             // selects 1883, or 8883 when a CA file is set.
             if (!ParseBrokerAddress(v, o.bridge.host, o.bridge.port))
                 return Invalid("--broker", v,
                                "HOST or HOST:PORT with a port from 1 to 65535, an IPv6 address in brackets");
             return {};
         }},
        {"--user", true, Bit(CliCommand::Bridge), TextInto("--user", "a user name", &BridgeCliOptions::user)},
        {"--password-file", true, Bit(CliCommand::Bridge),
         TextInto("--password-file", "a file holding the password", &BridgeCliOptions::passwordFile)},
        {"--cafile", true, Bit(CliCommand::Bridge),
         TextInto("--cafile", "a file of CA certificates", &BridgeCliOptions::caFile)},
        {"--cert", true, Bit(CliCommand::Bridge),
         TextInto("--cert", "a client certificate file", &BridgeCliOptions::certFile)},
        {"--key", true, Bit(CliCommand::Bridge),
         TextInto("--key", "a client key file", &BridgeCliOptions::keyFile)},
        {"--name", true, Bit(CliCommand::Bridge),
         TextInto("--name", "the board's name in its topics", &BridgeCliOptions::name)},
        {"--refresh", true, Bit(CliCommand::Bridge),
         [](const std::string &v, CliOptions &o) -> std::string {
             const auto seconds = IntervalSeconds(v);
             // The upper bound is seven days, 604800 seconds, so the conversion to int cannot
             // overflow. "90s" passes as 90, while "0" is refused.
             if (!seconds || *seconds < 1 || *seconds > 7 * 86400)
                 return Invalid("--refresh", v, "an interval such as 600, 90s, 10m or 1h, at least 1 s");
             o.bridge.refreshSeconds = int(*seconds);
             return {};
         }},
        {"--no-discovery", false, Bit(CliCommand::Bridge),
         [](const std::string &, CliOptions &o) {
             o.bridge.discovery = false;
             return std::string();
         }},
        {"--hex", false, Bit(CliCommand::Monitor),
         [](const std::string &, CliOptions &o) {
             o.hex = true;
             return std::string();
         }},
        {"--timestamps", false, Bit(CliCommand::Monitor),
         [](const std::string &, CliOptions &o) {
             o.timestamps = true;
             return std::string();
         }},
    };
    return options;
}

// Only the full name matches, so abbreviations are unknown options. The returned pointer stays
// valid because the table is static.
const OptionSpec *FindOption(const std::string &name)
{
    for (const OptionSpec &spec : Options()) {
        if (name == spec.name)
            return &spec;
    }
    return nullptr;
}

// The number fields apply would send, checked by the same rule as the window's
// Apply: refused only where the text would break a frame, first in frame order.
// A value the board may refuse is sent as given, and the check of what the board
// kept tells.
std::string ChangesMisfit(const ApplyChanges &changes)
{
    // Holds pointers to the texts inside the changes, so it must not outlive them. The order of
    // insertion decides which misfit is reported: alarm, then date, then time.
    std::vector<std::pair<NumberField, const std::string *>> given;
    if (changes.alarm) {
        given.push_back({NumberField::AlarmHours, &(*changes.alarm)[0]});
        given.push_back({NumberField::AlarmMinutes, &(*changes.alarm)[1]});
    }
    if (changes.date) {
        given.push_back({NumberField::Day, &(*changes.date)[0]});
        given.push_back({NumberField::Month, &(*changes.date)[1]});
        given.push_back({NumberField::Year, &(*changes.date)[2]});
    }
    if (changes.time) {
        given.push_back({NumberField::Hours, &(*changes.time)[0]});
        given.push_back({NumberField::Minutes, &(*changes.time)[1]});
        given.push_back({NumberField::Seconds, &(*changes.time)[2]});
    }
    for (const auto &[field, text] : given) {
        // The typed bytes are read in the local 8-bit encoding before the check. An empty result
        // means the field fits; otherwise its text becomes the reason in the error.
        const QString broken = FrameBreak(field, QString::fromLocal8Bit(QByteArray::fromStdString(*text)));
        if (!broken.isEmpty())
            return "could not update the system (" + broken.toStdString() + ")";
    }
    return {};
}

// Checks what only the whole command line shows.
std::string CheckWhole(CliOptions &o, const std::vector<std::string> &arguments,
                       const std::vector<const OptionSpec *> &used)
{
    // This comes first because the checks below need a real command, both for its bit and for its
    // name in the messages.
    if (o.command == CliCommand::None)
        return "no command given (ports, read, apply, drive, send, monitor or bridge)";
    for (const OptionSpec *spec : used) {
        // For --json with apply the masks are 4 and 8, which share no bit, so the option is
        // refused. Once this loop is through, the fields of other commands still hold their
        // defaults, and the pairing rules below cannot fire for them.
        if (!(spec->commands & Bit(o.command)))
            return std::string(spec->name) + " is not an option of " + NameOf(o.command);
    }
    if (o.line.port && o.line.device)
        return "--port and --device both name the line; give one";
    if (o.apply.now && (o.apply.date || o.apply.time))
        return "--now and --date or --time both set the clock; give one";
    if (!o.bridge.passwordFile.empty() && o.bridge.user.empty())
        return "--password-file needs --user";
    // The two sides differ only when exactly one of the files was given.
    if (o.bridge.certFile.empty() != o.bridge.keyFile.empty())
        return "--cert and --key go together; give both";
    if (!o.bridge.certFile.empty() && o.bridge.caFile.empty())
        return "--cert needs --cafile (TLS)";

    const size_t wanted = o.command == CliCommand::Drive || o.command == CliCommand::Send ? 1 : 0;
    // The index names the first surplus argument: with "drive F B" one is wanted, so arguments[1],
    // "B", is reported.
    if (arguments.size() > wanted)
        return "unexpected argument \"" + arguments[wanted] + "\" for " + NameOf(o.command);
    if (arguments.size() < wanted)
        return o.command == CliCommand::Drive ? "drive needs a direction (F, B, L, R or S)"
                                              : "send needs the text to send";
    if (o.command == CliCommand::Drive) {
        const std::string &d = arguments[0];
        const std::string letters = "FBLRS";
        // Lower case is accepted, so "f" becomes 'F'. The cast matters because toupper is
        // undefined for negative char values. A text that is not exactly one character gives 0 and
        // is refused.
        const char letter = d.size() == 1 ? char(std::toupper(static_cast<unsigned char>(d[0]))) : 0;
        if (!letter || letters.find(letter) == std::string::npos)
            return "invalid direction \"" + d + "\" for drive (F, B, L, R or S)";
        o.direction = letter;
    }
    if (o.command == CliCommand::Send) {
        std::string error;
        // The decoded bytes are stored here, so a bad escape is reported while parsing and the
        // later code never sees the raw text.
        const auto bytes = DecodeEscapes(arguments[0], &error);
        if (!bytes)
            return error;
        o.sendBytes = *bytes;
    }
    return {};
}

}  // namespace

// Walks the arguments once and goes on after an error, so that a later --help or --version still
// counts. Each step stores an error only if none is held yet, which keeps the leftmost one. When
// an option is repeated its setter runs again, so a later plain value replaces the earlier one.
CliParse ParseCliOptions(const std::vector<std::string> &args)
{
    CliOptions options;
    std::vector<std::string> arguments;
    std::vector<const OptionSpec *> used;
    std::string error;
    bool optionsEnded = false;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // A lone "-" counts as an ordinary word. After "--" everything does, which lets "send --
        // -x" send a text that begins with a dash.
        const bool looksLikeOption = !optionsEnded && arg.size() > 1 && arg[0] == '-';
        if (!looksLikeOption) {
            // The first ordinary word is taken as the command. If it is unknown, the next word is
            // tried too, but the error already held still fails the line.
            if (options.command == CliCommand::None && arguments.empty()) {
                for (const CommandName &c : CommandNames) {
                    if (arg == c.name)
                        options.command = c.command;
                }
                if (options.command == CliCommand::None && error.empty())
                    error = "unknown command \"" + arg
                            + "\" (ports, read, apply, drive, send, monitor or bridge)";
                continue;
            }
            arguments.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = arg == "-h" ? "--help" : arg == "-V" ? "--version" : arg;
        std::optional<std::string> value;
        // Only the first equals sign splits, so "--name=a=b" gives the value "a=b". The value has
        // to be copied out before the name is cut short. Short forms are not split, so "-h=1" is
        // an unknown option.
        if (const size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        const OptionSpec *spec = FindOption(name);
        if (!spec) {
            if (error.empty())
                error = "unknown option " + name;
            continue;
        }
        if (spec->takesValue && !value) {
            if (i + 1 == args.size()) {
                if (error.empty())
                    error = name + " needs a value";
                continue;
            }
            // The next argument is taken whatever it looks like, even with a leading dash, and the
            // increment keeps the loop from reading it again.
            value = args[++i];
        }
        // The optional tells an empty value from none, so "--json=" is refused as well.
        if (!spec->takesValue && value) {
            if (error.empty())
                error = name + " takes no value";
            continue;
        }
        used.push_back(spec);
        // The setter runs even when an error is already held; the flags for help and version are
        // recorded this way.
        if (const std::string problem = spec->set(value.value_or(std::string()), options);
            !problem.empty() && error.empty())
            error = problem;
    }

    // --help and --version answer whatever else the line holds.
    if (options.help || options.version)
        return {options, {}};
    if (!error.empty())
        return {std::nullopt, error};
    // Runs before the field check so that a misplaced option, such as --time with read, is
    // reported as misplaced and not for its contents.
    if (error = CheckWhole(options, arguments, used); !error.empty())
        return {std::nullopt, error};
    // The fields apply would send follow the same rule, in the same words, as the
    // window's Apply.
    if (error = ChangesMisfit(options.apply); !error.empty())
        return {std::nullopt, error, false};
    return {options, {}};
}
