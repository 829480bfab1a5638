#include "serial/NetResolve.h"
#include "tests/support/DeadNameServer.h"
#include "tests/support/PauseBounds.h"

#include <QTest>

// Entered before main, while the program has one thread.
const bool inDeadNameNetwork = EnterDeadNameNetwork();

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Far more than an answer at hand takes on a loaded machine, far less than the
// system's own wait for a dead name server (10 s).
constexpr milliseconds AtOnce{1000};
constexpr milliseconds NameWait{3000};

NetAddress Server(const char *host)
{
    return {NetLineKind::RawTcp, host, 2217};
}

QString Ms(std::chrono::nanoseconds span)
{
    return QString::number(std::chrono::duration_cast<milliseconds>(span).count()) + QStringLiteral(" ms");
}

}  // namespace

// Host names looked up where the name server never answers: numeric hosts and the
// hosts file never reach it; a name that does is waited for within the deadline,
// looked up once however often it is asked, and a probe is told a recent failure
// at once.
class NameResolutionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void AnswersAtHandAskNoServer_data();
    void AnswersAtHandAskNoServer();
    void DeadNameIsLookedUpOnce();
    void StopEndsTheWait();
};

void NameResolutionTest::initTestCase()
{
    if (!inDeadNameNetwork)
        QSKIP(qPrintable(QStringLiteral("No network of the test's own with a dead name server: ")
                         + DeadNameNetworkUnavailable()));
}

void NameResolutionTest::AnswersAtHandAskNoServer_data()
{
    QTest::addColumn<QByteArray>("host");
    QTest::addColumn<int>("family");
    QTest::newRow("IPv4 address") << QByteArray("127.0.0.1") << AF_INET;
    QTest::newRow("IPv6 address") << QByteArray("::1") << AF_INET6;
    QTest::newRow("name in /etc/hosts") << QByteArray("listedhost") << AF_INET;
}

void NameResolutionTest::AnswersAtHandAskNoServer()
{
    QFETCH(QByteArray, host);
    QFETCH(int, family);
    QVERIFY(SetDeadNetworkHosts("127.0.0.1 listedhost\n"));
    const int before = DeadServerLookups();
    AddressList found;
    NameFailure failure = NameFailure::LookupFailed;
    const auto took = Timed([&] {
        failure = ResolveServer(Server(host.constData()), Clock::now() + NameWait, NameAsk::Open, found);
    });
    QCOMPARE(failure, NameFailure::None);
    QVERIFY(found);
    QCOMPARE(found->ai_family, family);
    QVERIFY2(took < AtOnce, qPrintable(Ms(took)));
    QCOMPARE(DeadServerLookups(), before);
}

void NameResolutionTest::DeadNameIsLookedUpOnce()
{
    // "hosts: files dns" with the name not in /etc/hosts: the dead server is asked.
    const NetAddress server = Server("boardhost");
    const int before = DeadServerLookups();
    AddressList found;
    NameFailure failure = NameFailure::None;
    const auto opened
        = Timed([&] { failure = ResolveServer(server, Clock::now() + NameWait, NameAsk::Open, found); });
    QCOMPARE(failure, NameFailure::TimedOut);
    QVERIFY2(opened < std::chrono::seconds(8), qPrintable(Ms(opened)));
    QVERIFY(DeadServerAsked("boardhost"));
    QCOMPARE(DeadServerLookups(), before + 1);

    // A probe (the watch's once-a-second check) is told the failure at once.
    for (int check = 0; check < 3; ++check) {
        failure = NameFailure::None;
        const auto probed
            = Timed([&] { failure = ResolveServer(server, Clock::now() + NameWait, NameAsk::Probe, found); });
        QCOMPARE(failure, NameFailure::TimedOut);
        QVERIFY2(probed < AtOnce, qPrintable(Ms(probed)));
    }
    // An open asks again, but waits for the look-up that still runs.
    failure = NameFailure::None;
    const auto again = Timed(
        [&] { failure = ResolveServer(server, Clock::now() + milliseconds(500), NameAsk::Open, found); });
    QCOMPARE(failure, NameFailure::TimedOut);
    QVERIFY2(again >= milliseconds(500) && again < std::chrono::seconds(5), qPrintable(Ms(again)));
    QCOMPARE(DeadServerLookups(), before + 1);
    QVERIFY(!found);
}

void NameResolutionTest::StopEndsTheWait()
{
    // A probe gives way to a line that starts opening: asked between short waits.
    AddressList found;
    NameFailure failure = NameFailure::None;
    const Clock::time_point stopAt = Clock::now() + milliseconds(200);
    const auto took = Timed([&] {
        failure = ResolveServer(Server("stoppedhost"), Clock::now() + NameWait, NameAsk::Probe, found,
                                [&] { return Clock::now() >= stopAt; });
    });
    QCOMPARE(failure, NameFailure::TimedOut);
    QVERIFY2(took < AtOnce, qPrintable(Ms(took)));
    QTRY_VERIFY(DeadServerAsked("stoppedhost"));
}

QTEST_GUILESS_MAIN(NameResolutionTest)
#include "tst_name_resolution.moc"
