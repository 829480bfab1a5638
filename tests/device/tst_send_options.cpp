/*
 * Feeds table rows to the functions behind the terminal entry's send options and compares the
 * results with exact bytes or option values. A text passes through EntryBytes with a SendOptions
 * to become the bytes for the line, while ParseSendOptions, FormatSendOptions, LoadSendOptions and
 * SaveSendOptions carry the same two options to and from a small key=value file. FilePieceSize is
 * checked apart from these. Each _data method fills the table that the method of the same name
 * then runs through row by row.
 */
#include "device/FileSend.h"
#include "device/SendOptions.h"

#include <QTemporaryDir>
#include <QTest>

// QFETCH and addColumn pass values through QVariant, which needs LineEnd registered as a metatype.
Q_DECLARE_METATYPE(LineEnd)

// What Enter sends for an entry's text under each option, how the options are kept,
// and the size of a file's pieces.
class SendOptionsTest : public QObject {
    Q_OBJECT
private slots:
    void EntryBytesFollowTheOptions_data();
    void EntryBytesFollowTheOptions();
    void OptionsFile_data();
    void OptionsFile();
    void OptionsKeptAcrossALoad();
    void PieceSizeFollowsTheBaudRate_data();
    void PieceSizeFollowsTheBaudRate();
};

void SendOptionsTest::EntryBytesFollowTheOptions_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::addColumn<bool>("escapes");
    QTest::addColumn<QByteArray>("bytes");  // empty with an error when `refused`
    QTest::addColumn<bool>("refused");

    QTest::newRow("defaults: as typed, escapes too")
        << QByteArray("st\\r") << LineEnd::None << false << QByteArray("st\\r") << false;
    QTest::newRow("defaults: empty sends nothing")
        << QByteArray() << LineEnd::None << false << QByteArray() << false;
    QTest::newRow("CR") << QByteArray("status") << LineEnd::Cr << false << QByteArray("status\r") << false;
    QTest::newRow("LF") << QByteArray("status") << LineEnd::Lf << false << QByteArray("status\n") << false;
    QTest::newRow("CR LF") << QByteArray("status") << LineEnd::CrLf << false << QByteArray("status\r\n")
                           << false;
    QTest::newRow("empty with CR: the line end alone")
        << QByteArray() << LineEnd::Cr << false << QByteArray("\r") << false;
    // The expected literal holds a NUL byte, so its length of 8 is given explicitly; without it
    // the array would end after the backslash.
    QTest::newRow("escapes: every kind") << QByteArray("a\\tb\\\\\\x00\\xFF\\r\\n") << LineEnd::None << true
                                         << QByteArray("a\tb\\\0\xff\r\n", 8) << false;
    QTest::newRow("escapes then the line end")
        << QByteArray("\\x41") << LineEnd::CrLf << true << QByteArray("A\r\n") << false;
    // The good part before the bad escape is not sent either, nor is the CR: one bad escape
    // refuses the whole entry.
    QTest::newRow("malformed escape sends nothing")
        << QByteArray("ok\\q") << LineEnd::Cr << true << QByteArray() << true;
}

void SendOptionsTest::EntryBytesFollowTheOptions()
{
    QFETCH(QByteArray, text);
    QFETCH(LineEnd, lineEnd);
    QFETCH(bool, escapes);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    std::string error;
    const auto sent = EntryBytes(text.toStdString(), SendOptions{lineEnd, escapes}, &error);
    // A failed QCOMPARE returns from the test, so *sent below is reached only when there is a
    // value.
    QCOMPARE(!sent, refused);
    if (refused)
        QVERIFY2(error.find("\\q") != std::string::npos, error.c_str());
    else
        QCOMPARE(QByteArray::fromStdString(*sent), bytes);
}

void SendOptionsTest::OptionsFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<LineEnd>("lineEnd");
    QTest::addColumn<bool>("escapes");

    QTest::newRow("empty: the defaults") << QByteArray() << LineEnd::None << false;
    QTest::newRow("both set") << QByteArray("line-end=crlf\nescapes=on\n") << LineEnd::CrLf << true;
    QTest::newRow("CR LF line ends, no last one")
        << QByteArray("escapes=on\r\nline-end=lf") << LineEnd::Lf << true;
    // A value must match whole: cr2 is not read as cr, and yes does not count as on. Such lines
    // leave the default in place instead of failing the parse.
    QTest::newRow("unknown values and lines")
        << QByteArray("line-end=cr2\nescapes=yes\ncolour=red\nx\n") << LineEnd::None << false;
}

void SendOptionsTest::OptionsFile()
{
    QFETCH(QByteArray, text);
    QFETCH(LineEnd, lineEnd);
    QFETCH(bool, escapes);
    const SendOptions parsed = ParseSendOptions(text.toStdString());
    QCOMPARE(parsed, (SendOptions{lineEnd, escapes}));
    // Formatting the parsed options and parsing them again must change nothing, so the writer and
    // the reader agree on keys and values.
    QCOMPARE(ParseSendOptions(FormatSendOptions(parsed)), parsed);
}

void SendOptionsTest::OptionsKeptAcrossALoad()
{
    QTemporaryDir dir;
    // The vantrelo directory does not exist yet, so the first load must give the defaults and the
    // save must create the directory itself.
    const QString path = dir.filePath(QStringLiteral("vantrelo/send"));
    QCOMPARE(LoadSendOptions(path), SendOptions{});
    QVERIFY(SaveSendOptions(path, SendOptions{LineEnd::Cr, true}));
    QCOMPARE(LoadSendOptions(path), (SendOptions{LineEnd::Cr, true}));
}

void SendOptionsTest::PieceSizeFollowsTheBaudRate_data()
{
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("bytes");

    // The rows fit baud / 600 rounded down and never below 1: 9600 gives 16, 4000000 gives 6666,
    // and 50 would give 0 but is raised to 1.
    QTest::newRow("50 baud: at least one") << 50 << 1;
    QTest::newRow("1200") << 1200 << 2;
    QTest::newRow("9600") << 9600 << 16;
    QTest::newRow("115200") << 115200 << 192;
    QTest::newRow("4000000") << 4000000 << 6666;
}

void SendOptionsTest::PieceSizeFollowsTheBaudRate()
{
    QFETCH(int, baud);
    QFETCH(int, bytes);
    QCOMPARE(FilePieceSize(baud), bytes);
}

QTEST_MAIN(SendOptionsTest)
#include "tst_send_options.moc"
