/*
 * Checks the telnet decoder and encoder against each other and against hand-written byte strings.
 * Wire bytes go through one TelnetDecoder in pieces of a chosen size; data gathers in a string,
 * while commands reach a callback that turns them into text or sizes for comparison. The decoder
 * keeps its state between calls, so the results must not depend on where the pieces are cut.
 * Binary mode changes how a CR is treated, which is why it is set before decoding or from inside
 * the callback.
 */
#include "serial/TelnetCodec.h"

#include <QTest>

// The telnet framing of a network line taken apart and put together: the server may
// cut its stream anywhere, and every byte value must come through as it was.
class TelnetCodecTest : public QObject {
    Q_OBJECT
private slots:
    void DecodesInAnyPieces_data();
    void DecodesInAnyPieces();
    void EveryByteValueRoundTrips_data();
    void EveryByteValueRoundTrips();
    void BinaryTakesEffectAtItsPlace();
    void SubnegotiationHasABound_data();
    void SubnegotiationHasABound();
};

namespace {

// The size is passed along because the data may hold NUL bytes, at which a plain C string would
// end.
QByteArray Bytes(std::string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Data and commands are gathered apart, each in order of arrival; where a command stood between
// the data bytes is not kept.
struct Decoded {
    QByteArray data;
    QStringList commands;  // "253 44" for IAC DO 44; "250 44 65 0" for a subnegotiation
};

// The payload goes through unsigned char because plain char may be signed, and 0xFF would then
// print as -1 instead of 255.
QString CommandText(const TelnetCommand &command)
{
    QString text = QStringLiteral("%1 %2").arg(command.verb).arg(command.option);
    for (const char c : command.payload)
        text += QStringLiteral(" %1").arg(int(static_cast<unsigned char>(c)));
    return text;
}

// Decodes `wire` handed over in pieces of `piece` bytes.
Decoded DecodeInPieces(const QByteArray &wire, qsizetype piece, bool binary)
{
    TelnetDecoder decoder;
    decoder.SetBinary(binary);
    Decoded out;
    std::string data;
    // The same decoder and string serve all pieces, so Decode must append and remember a sequence
    // cut in half. The last piece may be shorter: 11 bytes in pieces of 4 go as 4, 4 and 3.
    // `piece` must be above 0, or the loop never ends.
    for (qsizetype at = 0; at < wire.size(); at += piece)
        decoder.Decode(std::string_view(wire.constData() + at, size_t(std::min(piece, wire.size() - at))),
                       data, [&](const TelnetCommand &command) { out.commands << CommandText(command); });
    out.data = Bytes(data);
    return out;
}

}  // namespace

void TelnetCodecTest::DecodesInAnyPieces_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("commands");

    // The lengths are given because several rows contain NUL. The literals are split because a hex
    // escape takes in every hex digit that follows: "\xFFb" would be read as one escape.
    QTest::newRow("doubled 0xFF is one data byte") << QByteArray("a\xFF\xFF"
                                                                 "b",
                                                                 4)
                                                   << true
                                                   << QByteArray("a\xFF"
                                                                 "b",
                                                                 3)
                                                   << QStringList{};
    // FF FD 2C is verb 253 with option 44, and FF FB 00 is verb 251 with option 0; the NUL there
    // is an option number, not data.
    QTest::newRow("negotiations between data") << QByteArray("x\xFF\xFD\x2C"
                                                             "y\xFF\xFB\x00",
                                                             8)
                                               << true << QByteArray("xy") << QStringList{"253 44", "251 0"};
    // FF FA opens it, 2C is the option (44) and FF F0 closes it. The FF FF between is one payload
    // byte, 255, and must not be taken for the start of the end mark.
    QTest::newRow("subnegotiation with an escaped 0xFF in its value")
        << QByteArray("\xFF\xFA\x2C\x65\x00\x00\xFF\xFF\xFF\xF0"
                      "z",
                      11)
        << true << QByteArray("z") << QStringList{"250 44 101 0 0 255"};
    // These commands are two bytes long, with no option behind them. Taking the next byte as an
    // option would swallow the "b".
    QTest::newRow("no-operation commands carry nothing") << QByteArray("a\xFF\xF1"
                                                                       "b\xFF\xF9",
                                                                       6)
                                                         << true << QByteArray("ab") << QStringList{};
    // The last CR stands before an escaped 0xFF, so both bytes stay: 10 wire bytes give 8 data
    // bytes.
    QTest::newRow("plain text: the NUL after CR is dropped, CR LF kept")
        << QByteArray("1\r\x00"
                      "2\r\n3\r\xFF\xFF",
                      10)
        << false << QByteArray("1\r2\r\n3\r\xFF", 8) << QStringList{};
    QTest::newRow("binary: CR NUL are two data bytes") << QByteArray("1\r\x00"
                                                                     "2",
                                                                     4)
                                                       << true
                                                       << QByteArray("1\r\x00"
                                                                     "2",
                                                                     4)
                                                       << QStringList{};
}

void TelnetCodecTest::DecodesInAnyPieces()
{
    QFETCH(QByteArray, wire);
    QFETCH(bool, binary);
    QFETCH(QByteArray, data);
    QFETCH(QStringList, commands);
    // A piece of 1 cuts inside each sequence, and the largest hands the whole wire over in one
    // call.
    for (qsizetype piece = 1; piece <= wire.size(); ++piece) {
        const Decoded got = DecodeInPieces(wire, piece, binary);
        QCOMPARE(got.data, data);
        QCOMPARE(got.commands, commands);
    }
}

void TelnetCodecTest::EveryByteValueRoundTrips_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("binary") << true;
    QTest::newRow("plain text") << false;
}

void TelnetCodecTest::EveryByteValueRoundTrips()
{
    QFETCH(bool, binary);
    // Starts with the awkward neighbours: CR before NUL, LF and another CR, then a run of 0xFF.
    // The loop then puts each byte value once before and once after a CR.
    QByteArray data("\r\x00\r\n\r\r\xFF\xFF\xFF\r", 10);
    for (int value = 0; value < 256; ++value)
        data.append(char(value)).append('\r').append(char(value)).append('\xFF');
    data.append('\r');  // a CR that ends the data is not left hanging
    const std::string wire = TelnetEncode(std::string_view(data.constData(), size_t(data.size())), binary);
    size_t widths = 0;
    // The size function gets the whole data and an index, so a byte's width can depend on its
    // neighbours. The widths must add up to exactly what the encoder wrote.
    for (size_t i = 0; i < size_t(data.size()); ++i)
        widths += TelnetEncodedSize(std::string_view(data.constData(), size_t(data.size())), i, binary);
    QCOMPARE(widths, wire.size());
    for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(wire.size())}) {
        const Decoded got = DecodeInPieces(Bytes(wire), piece, binary);
        QCOMPARE(got.data, data);
        QVERIFY(got.commands.isEmpty());
    }
}

void TelnetCodecTest::BinaryTakesEffectAtItsPlace()
{
    // The server grants binary in the middle of a piece: CR NUL before it is one
    // byte, after it two.
    const QByteArray wire("\r\x00\xFF\xFB\x00\r\x00", 7);
    TelnetDecoder decoder;
    std::string data;
    decoder.Decode(std::string_view(wire.constData(), size_t(wire.size())), data,
                   [&](const TelnetCommand &command) {
                       // The callback has to run before the decoder looks at the bytes behind the
                       // command, and SetBinary must work from inside it. If the switch came only
                       // after the piece, the last NUL would be dropped and the data would be two
                       // CRs.
                       if (command.verb == Telnet::Will && command.option == Telnet::Binary)
                           decoder.SetBinary(true);
                   });
    QCOMPARE(Bytes(data), QByteArray("\r\r\x00", 3));
}

void TelnetCodecTest::SubnegotiationHasABound_data()
{
    QTest::addColumn<qsizetype>("payload");
    QTest::addColumn<bool>("malformed");
    QTest::newRow("the longest is taken") << qsizetype(TelnetDecoder::MaxSubnegotiation) << false;
    QTest::newRow("one byte more stops the decoder")
        << qsizetype(TelnetDecoder::MaxSubnegotiation + 1) << true;
}

void TelnetCodecTest::SubnegotiationHasABound()
{
    QFETCH(qsizetype, payload);
    QFETCH(bool, malformed);
    // An escaped 0xFF counts as the one byte it stands for.
    const QByteArray value = QByteArray(payload - 1, 'v') + QByteArray("\xFF\xFF");
    // The bound covers the payload alone: neither the option byte 2C nor the framing counts
    // towards it.
    const QByteArray wire = QByteArray("\xFF\xFA\x2C") + value
                            + QByteArray("\xFF\xF0"
                                         "after");
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), wire.size()}) {
        TelnetDecoder decoder;
        std::string data;
        QList<qsizetype> payloads;
        for (qsizetype at = 0; at < wire.size(); at += piece)
            decoder.Decode(
                std::string_view(wire.constData() + at, size_t(std::min(piece, wire.size() - at))), data,
                [&](const TelnetCommand &command) { payloads << qsizetype(command.payload.size()); });
        QCOMPARE(decoder.Malformed(), malformed);
        QCOMPARE(payloads, malformed ? QList<qsizetype>() : QList<qsizetype>{payload});
        // Past the bound the decoder stays stopped: it announces no command, and the later pieces
        // with "after" add no data.
        QCOMPARE(Bytes(data), malformed ? QByteArray() : QByteArray("after"));
    }
}

QTEST_MAIN(TelnetCodecTest)
#include "tst_telnet_codec.moc"
