/*
 * Feeds generated input to three parts of the program and checks rules that must hold whatever the
 * input is. The number conversion must agree with a second, simpler implementation; the serial
 * component must take a settings text whole or keep the old one; the receive poll must hand on the
 * bytes from 10 upwards, complete and in order. Each test makes its own generator, so changing the
 * draws in one leaves the input of the others as it was.
 */
#include "device/NumberConversion.h"
#include "device/ReceivePoll.h"
#include "serial/SerialPort.h"
#include "tests/support/PortLinks.h"
#include "tests/support/PtyPeer.h"
#include "tests/support/SerialLine.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

#include <optional>
#include <string>
#include <thread>

// Random input with fixed seeds, so that runs repeat: Delay Time texts against a
// plain reference conversion, line-settings texts into the serial component, and
// random bytes through the receive poll's take.
class InputFuzzTest : public QObject {
    Q_OBJECT
private slots:
    void DelayTextsMatchTheReference();
    void SettingsTextsKeepTheComponentConsistent();
    void RandomBytesPassThePollFiltered();
};

namespace {

// The conversion written the obvious way, for texts whose whole part has at most
// twelve digits: blanks, a sign, digits, an optional "." and digits, blanks.
std::optional<std::int32_t> ReferenceConversion(const std::string &text)
{
    size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
    };
    const auto digits = [&] {
        const size_t from = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return text.substr(from, at - from);
    };
    skipBlanks();
    // The sign is only noted here and applied after rounding, so the rounding below works on the
    // magnitude.
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+'))
        ++at;
    const std::string whole = digits();
    std::string fraction;
    if (at < text.size() && text[at] == '.') {
        ++at;
        fraction = digits();
    }
    skipBlanks();
    // Leftover characters, as in 12abc or 1.2.3, leave the position short of the end. The second
    // condition refuses texts without a digit, such as "-" or ".".
    if (at != text.size() || (whole.empty() && fraction.empty()))
        return std::nullopt;
    // std::stoll throws when the number does not fit, hence the limit on digits; RandomDelayText()
    // writes at most eleven.
    long long value = whole.empty() ? 0 : std::stoll(whole);
    if (!fraction.empty()) {
        // Halves go to the even neighbour: 2.5 stays 2, 3.5 becomes 4, but 2.501 becomes 3 because
        // a non-zero digit follows the 5. The value is not yet negative, so a remainder of 1 finds
        // every odd number; for -3 it would be -1.
        const bool beyondFirst = fraction.find_first_not_of('0', 1) != std::string::npos;
        if (fraction[0] > '5' || (fraction[0] == '5' && (beyondFirst || value % 2 == 1)))
            ++value;
    }
    if (negative)
        value = -value;
    // The range is checked after rounding, since 2147483647.5 has become 2147483648 by now.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return std::int32_t(value);
}

std::string RandomDelayText(QRandomGenerator &random)
{
    static const char pool[] = "0123456789012345678901234567890123456789 \t+-..5a,e";
    std::string text;
    if (random.bounded(2)) {  // shaped like a number
        if (random.bounded(3) == 0)
            text += random.bounded(2) ? "-" : "+";
        const int digits = int(random.bounded(12));
        for (int i = 0; i < digits; ++i)
            text += char('0' + random.bounded(10));
        if (random.bounded(2)) {
            text += '.';
            const int decimals = int(random.bounded(4));
            // One decimal in three is set to 5 outright, so exact halves come up far more often
            // than with evenly drawn digits.
            for (int i = 0; i < decimals; ++i)
                text += random.bounded(3) ? char('0' + random.bounded(10)) : '5';
        }
        if (random.bounded(4) == 0)
            text = " " + text + "\t";
    } else {
        const int length = int(random.bounded(12));
        // sizeof counts the literal's closing NUL, so one is taken off to keep it out of the
        // texts.
        for (int i = 0; i < length; ++i)
            text += pool[random.bounded(quint32(sizeof pool - 1))];
    }
    return text;
}

}  // namespace

void InputFuzzTest::DelayTextsMatchTheReference()
{
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = RandomDelayText(random);
        const auto got = ConvertToInt32(text);
        const auto expected = ReferenceConversion(text);
        QVERIFY2(got == expected, ("\"" + text + "\"").c_str());
    }
}

void InputFuzzTest::SettingsTextsKeepTheComponentConsistent()
{
    PortLinks links;
    PtyPeer peer;
    QVERIFY(links.Link(1, peer.DevicePath()));
    // Declared after the links and the peer, the port is destroyed before them. It also lives
    // through all rounds, so a refused text is tried against the settings left by earlier ones.
    SerialPort port;
    QRandomGenerator random(11);
    static const char pool[] = "0123456789,,,,nNeEoOmMsSx.5 -";
    for (int i = 0; i < 400; ++i) {
        std::string text;
        const int length = int(random.bounded(16));
        for (int c = 0; c < length; ++c)
            text += pool[random.bounded(quint32(sizeof pool - 1))];
        const std::string before = port.Settings();
        const SerialCode written = port.SetSettings(text);
        QVERIFY2(written == SerialCode::Ok || written == SerialCode::InvalidValue, text.c_str());
        QCOMPARE(port.Settings(), written == SerialCode::Ok ? text : before);

        // A text that SetSettings() accepted may still be refused on opening, but then the port
        // must report itself closed. A port that did open is closed again before the next round.
        const SerialCode opened = port.SetPortOpen(true);
        QVERIFY2(opened == SerialCode::Ok || opened == SerialCode::SettingsRefused, port.Settings().c_str());
        QCOMPARE(port.PortOpen(), opened == SerialCode::Ok);
        if (opened == SerialCode::Ok)
            QCOMPARE(port.SetPortOpen(false), SerialCode::Ok);
    }
}

void InputFuzzTest::RandomBytesPassThePollFiltered()
{
    SerialLine line;
    QCOMPARE(line.port.SetPortOpen(true), SerialCode::Ok);
    QRandomGenerator random(13);
    QByteArray sent, expected;
    for (int i = 0; i < 200000; ++i) {
        const char c = char(random.bounded(256));
        sent.append(c);
        // Without the cast, bytes from 128 up would be negative where char is signed and would be
        // missing from the expected data.
        if (static_cast<unsigned char>(c) >= 10)
            expected.append(c);
    }
    // More than the line buffers: the board writes from its own thread while the
    // poll's take drains the line, tick after tick.
    bool sentAll = false;
    std::thread writer([&] { sentAll = line.peer.Send(sent); });
    QByteArray taken;
    QElapsedTimer clock;
    clock.start();
    // The loop ends on the expected count, or after 20 seconds so that lost bytes fail the test
    // instead of hanging it here.
    while (taken.size() < expected.size() && clock.elapsed() < 20000) {
        const std::string tick = TakeReceived(line.port);
        if (tick.empty())
            QTest::qSleep(1);
        taken.append(tick.data(), qsizetype(tick.size()));
    }
    // The join comes before any check: a failing QVERIFY returns from the function, and destroying
    // a thread that is still joinable ends the program. It also makes sentAll safe to read, as the
    // writer has finished with it.
    writer.join();
    QVERIFY(sentAll);
    QCOMPARE(taken.size(), expected.size());
    QCOMPARE(taken, expected);
}

QTEST_APPLESS_MAIN(InputFuzzTest)
#include "tst_input_fuzz.moc"
