#pragma once

#include "serial/PortProbe.h"

#include <QMetaType>
#include <QObject>

Q_DECLARE_METATYPE(PortProbe)

// A probe of a port run on a pool thread, so that a name's look-up or a server slow
// to answer (each bounded, see NetLineTimeouts.h) never holds up the thread that
// asks. The answer comes back queued to this object's thread; one that comes after
// this object is gone is dropped.
class PortLook : public QObject {
    Q_OBJECT
public:
    explicit PortLook(QObject *parent = nullptr);

    // Starts a probe of `portNumber`; a look started while another runs is kept and
    // started when that one answers, so only one runs at a time.
    void Start(int portNumber);
    bool Running() const { return m_running; }

signals:
    void Answered(const PortProbe &probe);

private:
    void Run(int portNumber);

    bool m_running = false;
    int m_next = 0;  // the port to look at once the running look answers; 0 for none
};
