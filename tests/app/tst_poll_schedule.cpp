#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QAction>
#include <QTest>
#include <QTimer>

// The poll timer wakes the console only while received characters wait; what the
// operator sees is the same as a poll every 10 ms.
class PollScheduleTest : public QObject {
    Q_OBJECT
private slots:
    void IdleConsoleDoesNotTick();
    void ArrivalStartsTheTicksUntilNothingWaits();
};

namespace {

// The ticks in a span of `ms`: a span in which an idle console must not tick.
int TicksDuring(Form1 &form, int ms)
{
    int ticks = 0;
    const QMetaObject::Connection counting
        = QObject::connect(Ui(form).pollTimer, &QTimer::timeout, [&ticks] { ++ticks; });
    QTest::qWait(ms);
    QObject::disconnect(counting);
    return ticks;
}

}  // namespace

void PollScheduleTest::IdleConsoleDoesNotTick()
{
    TestConsole console;
    Form1 &form = console.Form();
    QCOMPARE(Ui(form).pollTimer->interval(), 10);
    QCOMPARE(TicksDuring(form, 200), 0);

    Ui(form).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));
    QTRY_VERIFY(!Ui(form).pollTimer->isActive());
    QCOMPARE(TicksDuring(form, 200), 0);
    QVERIFY(!Ui(form).pollTimer->isActive());
}

void PollScheduleTest::ArrivalStartsTheTicksUntilNothingWaits()
{
    TestConsole console;
    Form1 &form = console.Form();
    Ui(form).connectAction->trigger();
    QCOMPARE(console.board.Receive(8), QByteArray("X0000000"));

    for (const QByteArray &reply : {QByteArray("OK\r\n"), QByteArray("again\r\n")}) {
        const qsizetype before = Ui(form).receiveLog->Size();
        QVERIFY(console.board.Send(reply));
        QTRY_COMPARE(Ui(form).receiveLog->Text().mid(before), reply);
        QTRY_VERIFY(!Ui(form).pollTimer->isActive());
    }
}

QTEST_MAIN(PollScheduleTest)
#include "tst_poll_schedule.moc"
