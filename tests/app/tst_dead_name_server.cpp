#include "app/Form1.h"
#include "device/BoardController.h"
#include "tests/support/DeadNameServer.h"
#include "tests/support/FormControls.h"
#include "tests/support/Heartbeat.h"
#include "tests/support/PauseBounds.h"
#include "tests/support/Ser2net.h"
#include "tests/support/TestConsole.h"

#include <QSocketNotifier>

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

// Entered before main, while the program has one thread.
const bool inDeadNameNetwork = EnterDeadNameNetwork();

namespace {

using std::chrono::milliseconds;

// Far more than the window ever stays away on a loaded machine, far less than one
// wait for a name (3 s) or the system's own wait for a dead name server (10 s).
constexpr milliseconds LongestFairGap{1500};
// The same for showing or closing the whole window, a sanitizer build under load.
constexpr milliseconds WindowBound{2500};

QString Ms(std::chrono::nanoseconds span)
{
    return QString::number(std::chrono::duration_cast<milliseconds>(span).count()) + QStringLiteral(" ms");
}

// A raw TCP server on 127.0.0.1 standing for the board's serial server (ser2net
// refuses to listen in a network with loopback alone): what its clients send is
// gathered; stopping it drops them and stops listening.
class LoopbackServer {
public:
    LoopbackServer() { Start(); }
    ~LoopbackServer() { Stop(); }

    bool Start()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(m_port);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listen, 8) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        m_accept = std::make_unique<QSocketNotifier>(m_listen, QSocketNotifier::Read);
        QObject::connect(m_accept.get(), &QSocketNotifier::activated, [this] { Accept(); });
        return true;
    }
    void Stop()
    {
        m_clients.clear();
        m_accept.reset();
        for (const int fd : std::exchange(m_fds, {}))
            ::close(fd);
        if (m_listen >= 0)
            ::close(std::exchange(m_listen, -1));
    }
    int Port() const { return m_port; }
    QByteArray Received() const { return m_received; }

private:
    void Accept()
    {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        m_fds.push_back(fd);
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QSocketNotifier *reader = notifier.get();
        QObject::connect(reader, &QSocketNotifier::activated, [this, fd, reader] {
            char bytes[256];
            const ssize_t n = ::read(fd, bytes, sizeof bytes);
            if (n > 0)
                m_received.append(bytes, n);
            else
                reader->setEnabled(false);  // the client closed it
        });
        m_clients.push_back(std::move(notifier));
    }

    int m_listen = -1;
    int m_port = 0;
    std::unique_ptr<QSocketNotifier> m_accept;
    std::vector<std::unique_ptr<QSocketNotifier>> m_clients;
    std::vector<int> m_fds;
    QByteArray m_received;
};

// The console connected to the server at a name that /etc/hosts gives.
void ConnectAtName(TestConsole &console, LoopbackServer &server, const QString &name)
{
    QVERIFY(SetDeadNetworkHosts("127.0.0.1 " + name.toLatin1() + "\n"));
    QVERIFY(server.Port());
    QVERIFY(WritePortAddress(console.links.Folder(), 1,
                             QStringLiteral("tcp://%1:%2").arg(name).arg(server.Port())));
    Ui(console.Form()).connectAction->trigger();
    QCOMPARE(Ui(console.Form()).connectionStatus->text(), QStringLiteral(" Comm1 : Connected"));
    QTRY_COMPARE(server.Received(), QByteArray("X0000000"));
}

}  // namespace

// The console where the name server never answers: the window never waits for a
// name but at Connect (3 s at most), and a lost line's watch neither holds the window
// nor asks the name server once a second.
class DeadNameServerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void StartUpResolvesNothing();
    void TooltipNeverWaitsForTheName();
    void ConnectGivesUpOnTheName();
    void EscEndsTheWaitForTheName();
    void WatchNeverHoldsTheWindow();
    void LostLineReturnsAtTheAddressResolved();
};

void DeadNameServerTest::initTestCase()
{
    if (!inDeadNameNetwork)
        QSKIP(qPrintable(QStringLiteral("No network of the test's own with a dead name server: ")
                         + DeadNameNetworkUnavailable()));
}

void DeadNameServerTest::StartUpResolvesNothing()
{
    TestConsole console({}, TestConsole::Start::Later);
    QVERIFY(WritePortAddress(console.links.Folder(), 1, QStringLiteral("rfc2217://boardhost:2217")));
    const int before = DeadServerLookups();

    const auto started = Timed([&] {
        console.Launch();
        bool ticked = false;
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 5000);
    });
    QVERIFY2(started < WindowBound, qPrintable(Ms(started)));
    QVERIFY(console.Form().isVisible());
    QVERIFY2(Ui(console.Form()).portField->toolTip().contains(QStringLiteral("rfc2217://boardhost:2217")),
             qPrintable(Ui(console.Form()).portField->toolTip()));
    console.RunFor(500);
    QCOMPARE(DeadServerLookups(), before);

    const auto closed = Timed([&] { console.Close(); });
    QVERIFY2(closed < WindowBound, qPrintable(Ms(closed)));
}

void DeadNameServerTest::TooltipNeverWaitsForTheName()
{
    TestConsole console;
    const QString address = QStringLiteral("rfc2217://tooltiphost:2217");
    QVERIFY(WritePortAddress(console.links.Folder(), 1, address));
    QComboBox *field = Ui(console.Form()).portField;

    QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), field->mapToGlobal(QPoint(1, 1)));
    const auto asked = Timed([&] { QCoreApplication::sendEvent(field, &event); });
    QVERIFY2(asked < LongestFairGap, qPrintable(Ms(asked)));
    QCOMPARE(field->toolTip(),
             QStringLiteral("Comm1 reaches %1 (the file com1); looking\u2026").arg(address));
    Heartbeat heartbeat;
    QTRY_COMPARE_WITH_TIMEOUT(
        field->toolTip(),
        QStringLiteral("Comm1 reaches %1 (the file com1); it cannot be opened now: "
                       "tooltiphost:2217: the name tooltiphost was not resolved within 3 s")
            .arg(address),
        10000);
    QVERIFY2(heartbeat.LongestGap() < LongestFairGap, qPrintable(Ms(heartbeat.LongestGap())));
    QVERIFY(DeadServerAsked("tooltiphost"));
}

void DeadNameServerTest::ConnectGivesUpOnTheName()
{
    // The one wait for a name at Connect, bounded and on the event loop: the window
    // answers meanwhile. A second Connect waits for the same look-up, not for one more.
    TestConsole console;
    QVERIFY(WritePortAddress(console.links.Folder(), 1, QStringLiteral("rfc2217://boardhost:2217")));
    const int before = DeadServerLookups();
    const QString said = QStringLiteral("Could not open Comm1 (boardhost:2217: the name boardhost was not "
                                        "resolved within 3 s)");
    for (int attempt = 0; attempt < 2; ++attempt) {
        console.boxes.seen.clear();
        Heartbeat heartbeat;
        const auto took = Timed([&] { Ui(console.Form()).connectAction->trigger(); });
        QVERIFY2(took < std::chrono::seconds(8), qPrintable(Ms(took)));
        QVERIFY2(heartbeat.LongestGap() < LongestFairGap, qPrintable(Ms(heartbeat.LongestGap())));
        QVERIFY2(heartbeat.Ticks() >= 10, qPrintable(QString::number(heartbeat.Ticks())));
        QCOMPARE(console.boxes.Texts(), QStringList{said});
        QCOMPARE(Ui(console.Form()).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    }
    QVERIFY(DeadServerAsked("boardhost"));
    QCOMPARE(DeadServerLookups(), before + 1);
}

void DeadNameServerTest::EscEndsTheWaitForTheName()
{
    TestConsole console;
    QVERIFY(WritePortAddress(console.links.Folder(), 1, QStringLiteral("tcp://eschost:2217")));
    Form1 &form = console.Form();
    QTimer::singleShot(300, &form, [&form] { QTest::keyClick(&form, Qt::Key_Escape); });
    const auto took = Timed([&] { Ui(form).connectAction->trigger(); });
    QVERIFY2(took < std::chrono::seconds(3), qPrintable(Ms(took)));
    QCOMPARE(
        console.boxes.Texts(),
        QStringList{QStringLiteral("Could not connect to Comm1 (stopped before the greeting was sent)")});
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    QVERIFY(!form.Controller().Running());
}

void DeadNameServerTest::WatchNeverHoldsTheWindow()
{
    // The entry is pointed at a name that does not resolve while the line is lost:
    // the watch's checks ask for it off the interface thread, and one look-up serves
    // them all.
    TestConsole console;
    LoopbackServer server;
    ConnectAtName(console, server, QStringLiteral("boardhost"));
    QVERIFY(
        WritePortAddress(console.links.Folder(), 1, QStringLiteral("tcp://deadhost:%1").arg(server.Port())));
    const int before = DeadServerLookups();

    Heartbeat heartbeat;
    server.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(Ui(console.Form()).connectionStatus->text(),
                              QStringLiteral(" Comm1 : Disconnected"), 3000);
    console.RunFor(6000);  // six checks of the watch
    QVERIFY2(heartbeat.LongestGap() < LongestFairGap, qPrintable(Ms(heartbeat.LongestGap())));
    QVERIFY(DeadServerAsked("deadhost"));
    QCOMPARE(DeadServerLookups(), before + 1);
    QVERIFY(console.boxes.seen.isEmpty());
}

void DeadNameServerTest::LostLineReturnsAtTheAddressResolved()
{
    // The name resolved at Connect serves the watch: once /etc/hosts no longer has
    // it, the server's return is still seen, without asking the name server.
    TestConsole console;
    LoopbackServer server;
    ConnectAtName(console, server, QStringLiteral("boardhost"));
    QVERIFY(SetDeadNetworkHosts({}));
    const int before = DeadServerLookups();

    Heartbeat heartbeat;
    server.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(Ui(console.Form()).connectionStatus->text(),
                              QStringLiteral(" Comm1 : Disconnected"), 3000);
    QVERIFY(server.Start());
    QTRY_COMPARE_WITH_TIMEOUT(Ui(console.Form()).connectionStatus->text(),
                              QStringLiteral(" Comm1 : Connected"), 5000);
    QTRY_COMPARE(server.Received(), QByteArray("X0000000X0000000"));
    QVERIFY2(heartbeat.LongestGap() < LongestFairGap, qPrintable(Ms(heartbeat.LongestGap())));
    QCOMPARE(DeadServerLookups(), before);
}

QTEST_MAIN(DeadNameServerTest)
#include "tst_dead_name_server.moc"
