/*
 * Feeds marked byte sequences to ParityMarkDecoder and compares what it appends to the output. A
 * mark can be cut anywhere between two reads, so the decoder keeps its unfinished part from one
 * Decode call to the next. The rows give the reads in order with their joined result, and the last
 * test shows that Reset forgets such a part.
 */
#include "serial/ParityMarks.h"

#include <QTest>

// The kernel marks received bytes (0xFF 0xFF for a real 0xFF, 0xFF 0x00 X for a byte
// with a parity or framing error); a pseudo-terminal cannot produce a parity error,
// so the marks are fed to the decoder here as the kernel would deliver them.
class ParityMarksTest : public QObject {
    Q_OBJECT
private slots:
    void DecodesReads_data();
    void DecodesReads();
    void ResetDropsAnIncompleteMark();
};

// Copies by length, so NUL bytes inside a mark survive; building from the bare pointer would stop
// at the first one.
static std::string Bytes(const QByteArray &bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}

void ParityMarksTest::DecodesReads_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QByteArray>("decoded");

    // A literal with a NUL inside needs its size given, as QByteArray would otherwise end at the
    // NUL.
    const auto raw = [](const char *bytes, int size) { return QByteArray(bytes, size); };
    QTest::newRow("plain bytes pass") << QList<QByteArray>{"abc"} << QByteArray("abc");
    QTest::newRow("NUL bytes kept") << QList<QByteArray>{raw("a\0b\0", 4)} << raw("a\0b\0", 4);
    QTest::newRow("doubled 0xFF is one 0xFF") << QList<QByteArray>{"\xFF\xFF"} << QByteArray("\xFF");
    // Three bytes, 0xFF 0x00 X, shrink to one "?", so five bytes in give three out; the bad byte's
    // value is dropped.
    QTest::newRow("error mark becomes ?") << QList<QByteArray>{raw("a\xFF\0Xb", 5)} << QByteArray("a?b");
    QTest::newRow("bad NUL becomes ?") << QList<QByteArray>{raw("\xFF\0\0", 3)} << QByteArray("?");
    QTest::newRow("bad 0xFF becomes ?") << QList<QByteArray>{raw("\xFF\0\xFF", 3)} << QByteArray("?");
    // The first two bytes are a real 0xFF; the third starts a new mark, which ends with Z.
    QTest::newRow("0xFF then error mark")
        << QList<QByteArray>{raw("\xFF\xFF\xFF\0Z", 5)} << QByteArray("\xFF?");
    // The literals are split because a hex escape takes in every hex digit after it, and "b" is
    // one.
    QTest::newRow("doubled 0xFF split over two reads") << QList<QByteArray>{"a\xFF", "\xFF"
                                                                                     "b"}
                                                       << QByteArray("a\xFF"
                                                                     "b");
    QTest::newRow("error mark split after its first byte")
        << QList<QByteArray>{"x\xFF", raw("\0Xy", 3)} << QByteArray("x?y");
    QTest::newRow("error mark split before the bad byte")
        << QList<QByteArray>{raw("\xFF\0", 2), "X"} << QByteArray("?");
    // An empty read in the middle must neither finish the mark nor drop it.
    QTest::newRow("error mark over three reads and an empty one")
        << QList<QByteArray>{"\xFF", raw("\0", 1), "", "X"} << QByteArray("?");
    // 0xFF followed by neither 0xFF nor 0x00 is no mark, so both bytes come out.
    QTest::newRow("unmarked pair kept whole") << QList<QByteArray>{"\xFF"
                                                                   "A"}
                                              << QByteArray("\xFF"
                                                            "A");
    // The trailing 0xFF is held back, since the next byte decides what it means.
    QTest::newRow("mark at the end waits for more") << QList<QByteArray>{"ab\xFF"} << QByteArray("ab");
}

void ParityMarksTest::DecodesReads()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QByteArray, decoded);

    ParityMarkDecoder decoder;
    // The "<" already in the output shows that Decode appends and does not clear what is there.
    std::string out = "<";
    for (const QByteArray &read : reads)
        decoder.Decode(Bytes(read), out);
    QCOMPARE(QByteArray::fromStdString(out), "<" + decoded);
}

void ParityMarksTest::ResetDropsAnIncompleteMark()
{
    ParityMarkDecoder decoder;
    std::string out;
    decoder.Decode(Bytes(QByteArray("a\xFF\0", 3)), out);
    // Without the reset, "b" would be taken as the bad byte of the open mark and the result would
    // be "a?c".
    decoder.Reset();
    decoder.Decode("bc", out);
    QCOMPARE(QByteArray::fromStdString(out), QByteArray("abc"));
}

QTEST_APPLESS_MAIN(ParityMarksTest)
#include "tst_parity_marks.moc"
