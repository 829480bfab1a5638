#pragma once

#include <QComboBox>
#include <QHash>
#include <QString>

struct PortReach;
struct TtyIdentity;

// The port field: free text like the other line fields, whose drop-down list
// names what each port reaches ("Comm1 — ttyUSB0, FTDI FT232R USB UART"). The
// field's text stays the port's name: picking an entry sets "Comm1".
class PortField : public QComboBox {
    Q_OBJECT
public:
    explicit PortField(QWidget *parent = nullptr);

    // What the list shows for entry `index`.
    QString EntryLabel(int index) const;
    // Looks again at what each entry reaches, from the port map and sysfs: nothing
    // is opened and no name is looked up on the network.
    void DescribeEntries();

    // The entries are described afresh each time the list opens, and the list is
    // made wide enough for them.
    void showPopup() override;

private:
    // What each entry's port reaches, by the entry's text. Kept beside the list,
    // not in it: a change of the current entry's data would set the field's text.
    QHash<QString, QString> m_reach;
};

// What a port reaches in words for the list, from what the port map found: the
// device (below `devFolder`, "/dev/", without it) and the USB adapter's name, a
// network line's address, or nothing when the port reaches nothing.
QString PortReachWords(const PortReach &reach, const TtyIdentity &tty, const QString &devFolder);
// "Comm1 — ttyUSB0"; just the name when the port reaches nothing.
QString PortEntryLabel(const QString &name, const QString &reach);
