#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The network serial server as a test runs it: Debian's ser2net, started in the
// foreground on a free port of 127.0.0.1 in front of a device the test holds (a
// pseudo-terminal playing the board), with a configuration the test writes. It
// locks nothing and is ended by its own PID.
class Ser2net {
public:
    // ComPort: telnet with the COM-PORT option; PlainTelnet: telnet that refuses it;
    // RawBytes: the line's bytes as they are over TCP.
    enum class Option { ComPort, PlainTelnet, RawBytes };
    // One: a second client is turned away while one is connected (ser2net's default);
    // NewestTakesOver: a new client takes the line and the one before is dropped
    // (kickolduser: true).
    enum class Clients { One, NewestTakesOver };
    explicit Ser2net(const QString &device, Option option = Option::ComPort, Clients clients = Clients::One);
    ~Ser2net();
    Ser2net(const Ser2net &) = delete;
    Ser2net &operator=(const Ser2net &) = delete;

    // Starts the server (again, on the same port after stop()); true once it listens.
    bool Start();
    void Stop();
    bool IsListening() const;

    int Port() const { return m_port; }
    // "rfc2217://127.0.0.1:PORT" ("tcp://" for RawBytes).
    QString Address() const;
    // The server's PID while it runs, for a test that stops it for a while.
    qint64 ProcessId() const { return m_process.processId(); }
    QString Log() const { return m_log; }

private:
    QTemporaryDir m_dir;
    QString m_device;
    Option m_option;
    Clients m_clients;
    int m_port = 0;
    QProcess m_process;
    QString m_log;
};

// A port of 127.0.0.1 where nothing listens (it was free a moment ago).
int FreeLoopbackPort();

// Writes comN of the port map folder `folder` as a text file holding `address`.
bool WritePortAddress(const QString &folder, int port, const QString &address);
