#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

// A board that floods the line while the console holds its thread in a pause or a
// read-back: nothing it sent may be lost or reordered.
class FloodsTest : public QObject {
    Q_OBJECT
private slots:
    void FloodDuringAPacingPause();
    void FloodDuringTheReadBack();
};

namespace {

// Numbered lines, so that any loss or reordering shows.
QByteArray NumberedLines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += QByteArray::number(i).rightJustified(7, '0') + "\r\n";
    return out;
}

// How many stretches were taken out of `whole` to leave `part`, the rest kept in
// order; -1 when `part` is not such a remainder. The numbered lines make every
// 18-byte window of the stream unique, so a resumption point is found by search.
int StretchesTakenOut(const QByteArray &part, const QByteArray &whole)
{
    qsizetype i = 0, j = 0;
    int gaps = 0;
    while (i < part.size()) {
        if (j < whole.size() && part[i] == whole[j]) {
            ++i;
            ++j;
            continue;
        }
        const qsizetype resume = whole.indexOf(part.mid(i, 18), j);
        if (resume < 0)
            return -1;
        j = resume;
        ++gaps;
    }
    return gaps + (j < whole.size() ? 1 : 0);
}

void Connect(TestConsole &console)
{
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
}

}  // namespace

void FloodsTest::FloodDuringAPacingPause()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("10"));  // a pause of about 220 ms
    Connect(console);
    const QByteArray flood = NumberedLines(40000);  // 360 KB, far more than the line buffers

    std::atomic<bool> sentAll{false};
    std::thread board([&] {
        if (console.board.Receive(8) == "F5000000")
            sentAll = console.board.Send(flood);
    });
    Ui(form).forwardButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(sentAll, 20000);
    board.join();

    QTRY_COMPARE_WITH_TIMEOUT(Ui(form).receiveLog->Size(), flood.size(), 10000);
    QCOMPARE(Ui(form).receiveLog->Text(), flood);
}

void FloodsTest::FloodDuringTheReadBack()
{
    TestConsole console;
    Form1 &form = console.Form();
    console.SetLine(QStringLiteral("115200"), QStringLiteral("2"));
    Connect(console);
    const QByteArray flood = NumberedLines(20000);

    // The board streams from the first query on, answering nothing: the read-back
    // takes up to nine stretches of the stream as its replies, the log gets the rest.
    // The last stretch waits for the read-back's end frame, so the log gets the tail
    // however long the read-back takes.
    std::atomic<bool> sentAll{false};
    std::thread board([&] {
        if (console.board.Receive(8) != "C0050000")
            return;
        bool ok = true;
        qsizetype at = 0;
        for (; ok && at + 1000 < flood.size(); at += 1000) {
            ok = console.board.Send(flood.mid(at, 1000));
            // Spread out, so that the queries' reads find it in pieces.
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        const QByteArray otherFrames = console.board.Receive(9 * 8, 20000);  // eight queries, the end
        sentAll = ok && otherFrames.endsWith("C0071000") && console.board.Send(flood.mid(at));
    });
    Ui(form).tabs->setCurrentIndex(2);
    QTRY_VERIFY_WITH_TIMEOUT(sentAll, 20000);
    board.join();
    QTRY_VERIFY(Ui(form).receiveLog->Text().endsWith(flood.right(9)));

    const QByteArray log = Ui(form).receiveLog->Text();
    QVERIFY(log.size() < flood.size());
    const int taken = StretchesTakenOut(log, flood);
    QVERIFY2(taken >= 1 && taken <= 9, qPrintable(QString::number(taken)));
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QCOMPARE(form.MSComm1().InputLen(), std::int16_t(1));
}

QTEST_MAIN(FloodsTest)
#include "tst_floods.moc"
