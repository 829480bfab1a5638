/*
 * Checks the plain text functions behind the line settings, with no port opened. One group joins
 * four field texts into a comma-separated string, another wraps such a string in a status line,
 * and the last maps "Comm1" to "Comm4" onto 1 to 4 and back. Qt Test calls the _data method of the
 * same name first, then runs the test method once per row, so a row's values must follow the order
 * and types of the addColumn calls.
 */
#include "serial/LineSettingsText.h"

#include <QTest>

// The texts the line-settings fields compose, and the port map between field texts
// and port numbers.
class LineSettingsTextTest : public QObject {
    Q_OBJECT
private slots:
    void LineSettingsString_data();
    void LineSettingsString();
    void StatusText();
    void PortNumberForText_data();
    void PortNumberForText();
    void PortTextForNumber_data();
    void PortTextForNumber();
};

void LineSettingsTextTest::LineSettingsString_data()
{
    // Four field texts go in and one string comes out. QFETCH finds the columns by these names, so
    // a renamed column has to be renamed in the test method too.
    QTest::addColumn<QString>("baud");
    QTest::addColumn<QString>("handshaking");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("stopBits");
    QTest::addColumn<QString>("expected");

    QTest::newRow("initial texts") << "1200"
                                   << "None"
                                   << "8"
                                   << "1"
                                   << "1200,N,8,1";
    // With no first character to take, the second element is empty but its comma stays, so the
    // string still has four elements.
    QTest::newRow("empty handshaking gives an empty parity element") << "1200"
                                                                     << ""
                                                                     << "8"
                                                                     << "1"
                                                                     << "1200,,8,1";
    QTest::newRow("lower-case handshaking keeps its case") << "1200"
                                                           << "none"
                                                           << "8"
                                                           << "1"
                                                           << "1200,n,8,1";
    // The letter is the first character as it stands, with no trimming: " None" gives a blank, not
    // "N".
    QTest::newRow("leading blank of handshaking is the parity letter") << "1200"
                                                                       << " None"
                                                                       << "8"
                                                                       << "1"
                                                                       << "1200, ,8,1";
    // Fields can be half edited when the string is composed, so an empty baud text must give a
    // string and not a failure.
    QTest::newRow("emptied baud field while editing") << ""
                                                      << "None"
                                                      << "8"
                                                      << "1"
                                                      << ",N,8,1";
    QTest::newRow("first digit of a baud edit") << "9"
                                                << "None"
                                                << "8"
                                                << "1"
                                                << "9,N,8,1";
    // Blanks and words pass through in baud, format and stop bits; just the handshaking text is
    // cut to one character, "Even" to "E".
    QTest::newRow("other texts are taken whole and unchecked") << " 9600 "
                                                               << "Even"
                                                               << "7 "
                                                               << "two"
                                                               << " 9600 ,E,7 ,two";
    QTest::newRow("all empty") << ""
                               << ""
                               << ""
                               << ""
                               << ",,,";
}

void LineSettingsTextTest::LineSettingsString()
{
    QFETCH(QString, baud);
    QFETCH(QString, handshaking);
    QFETCH(QString, format);
    QFETCH(QString, stopBits);
    QFETCH(QString, expected);
    // The leading :: is needed: inside this class the plain name finds the test method, which
    // hides the free function.
    QCOMPARE(::LineSettingsString(baud, handshaking, format, stopBits), expected);
}

void LineSettingsTextTest::StatusText()
{
    // The port text is followed by two blanks and a colon, whatever its length; it is not padded
    // to a fixed width.
    QCOMPARE(LineSettingsStatusText("Comm1", "9600,N,8,1"), " Setting Comm1  : 9600,N,8,1");
    // The trailing blank of the port text is kept, so three blanks stand before the colon here.
    QCOMPARE(LineSettingsStatusText("comm2 ", "1200,,8,1"), " Setting comm2   : 1200,,8,1");
    // An empty port text leaves the blank after "Setting" and the two before the colon, three in a
    // row.
    QCOMPARE(LineSettingsStatusText("", ",,,"), " Setting   : ,,,");
}

void LineSettingsTextTest::PortNumberForText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("port");

    // The four texts that name a port. The rows after them expect 0, the value for "no port".
    QTest::newRow("Comm1") << "Comm1" << 1;
    QTest::newRow("Comm2") << "Comm2" << 2;
    QTest::newRow("Comm3") << "Comm3" << 3;
    QTest::newRow("Comm4") << "Comm4" << 4;
    // The comparison is exact: a difference in case or one extra blank gives 0, even though the
    // status line accepts such texts.
    QTest::newRow("other case is no port") << "comm2" << 0;
    QTest::newRow("all capitals is no port") << "COMM2" << 0;
    QTest::newRow("trailing blank is no port") << "Comm2 " << 0;
    QTest::newRow("leading blank is no port") << " Comm2" << 0;
    QTest::newRow("beyond the four is no port") << "Comm5" << 0;
    QTest::newRow("Comm0 is no port") << "Comm0" << 0;
    // While a user types "Comm2" the text passes through "Comm", which must not select a port.
    QTest::newRow("an intermediate edit is no port") << "Comm" << 0;
    QTest::newRow("empty is no port") << "" << 0;
}

void LineSettingsTextTest::PortNumberForText()
{
    QFETCH(QString, text);
    QFETCH(int, port);
    QCOMPARE(::PortNumberForText(text), port);
}

void LineSettingsTextTest::PortTextForNumber_data()
{
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("text");

    // Both ends of the valid range are tried, then the numbers just outside it, 0 and 5, and two
    // further out.
    QTest::newRow("1") << 1 << "Comm1";
    QTest::newRow("4") << 4 << "Comm4";
    QTest::newRow("0 has no text") << 0 << "";
    QTest::newRow("5 has no text") << 5 << "";
    QTest::newRow("7 has no text") << 7 << "";
    QTest::newRow("negative has no text") << -1 << "";
}

void LineSettingsTextTest::PortTextForNumber()
{
    QFETCH(int, port);
    QFETCH(QString, text);
    QCOMPARE(::PortTextForNumber(port), text);
    // A port that has a text must come back from it: 4 gives "Comm4", which gives 4. Rows without
    // a text are skipped, since an empty text maps to 0 and port 5 or 7 could not come back.
    if (!text.isEmpty())
        QCOMPARE(::PortNumberForText(text), port);
}

QTEST_APPLESS_MAIN(LineSettingsTextTest)
#include "tst_line_settings_text.moc"
