#pragma once

#include <QByteArray>
#include <QString>

// A network of the test program's own where host names are looked up at a name
// server that never answers: the program enters a private user, mount and network
// namespace with "lo" up, /etc/resolv.conf naming 127.0.0.53 (where a socket of this
// program takes the queries and never answers), /etc/nsswitch.conf "hosts: files dns"
// and an /etc/hosts of its own. So a name not in that file waits as long as the
// system's resolver gives a dead server (10 s and more), and nothing leaves the
// machine: the namespace has no route but loopback.
//
// A test program enters it before main, while it has one thread, by naming this
// in a namespace-scope initialiser:
//     const bool inDeadNameNetwork = EnterDeadNameNetwork();
// Every test of it then checks DeadNameNetworkUnavailable() and skips with its words.
bool EnterDeadNameNetwork();

// Why the namespace could not be made (user namespaces not allowed here, say); empty
// inside it.
QString DeadNameNetworkUnavailable();

// How many look-ups have reached the dead server so far: one per resolver socket,
// so that the queries of one look-up (its address families and its retries) count
// once.
int DeadServerLookups();
// Whether a query for `name` (its first label, as "boardhost") reached the server.
bool DeadServerAsked(const QByteArray &name);

// Replaces the namespace's /etc/hosts with localhost and `lines` ("127.0.0.1 boardhost\n").
bool SetDeadNetworkHosts(const QByteArray &lines);
