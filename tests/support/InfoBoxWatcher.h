#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// Answers every message box the console shows while it lives: records its title and
// text and presses OK, so that a reaction that shows one runs to its end in a test.
class InfoBoxWatcher : public QObject {
    Q_OBJECT
public:
    InfoBoxWatcher();

    struct Seen {
        QString title;
        QString text;
        bool informationIcon = false;
        bool busyPointer = false;  // the busy pointer was still shown over the box
    };
    QList<Seen> seen;

    QStringList Texts() const;
    void Reset() { seen.clear(); }

private:
    void Check();
    QTimer m_timer;
};
