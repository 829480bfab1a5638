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
    };
    QList<Seen> seen;

    QStringList texts() const;
    void reset() { seen.clear(); }

private:
    void check();
    QTimer m_timer;
};
