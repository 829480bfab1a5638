/*
 * Gives a combo box list entries that say what each port reaches, while their texts stay plain
 * port names. showPopup has DescribeEntries refill m_reach before the list opens, and the delegate
 * then asks EntryLabel for each row it measures or draws.
 */
#include "app/PortField.h"

#include "serial/LineSettingsText.h"
#include "serial/PortIdentity.h"
#include "serial/PortMap.h"
#include "serial/SysfsPorts.h"

#include <QAbstractItemView>
#include <QStyledItemDelegate>

namespace {

// Draws an entry as its label, while the entry's text, which a pick puts into the
// field, stays the port's name.
class PortEntryDelegate : public QStyledItemDelegate {
public:
    explicit PortEntryDelegate(PortField *field) : QStyledItemDelegate(field), m_field(field) { }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->text = m_field->EntryLabel(index.row());
    }

private:
    const PortField *m_field;
};

}  // namespace

PortField::PortField(QWidget *parent) : QComboBox(parent)
{
    setItemDelegate(new PortEntryDelegate(this));
}

QString PortField::EntryLabel(int index) const
{
    const QString name = itemText(index);
    // A name without a description yields an empty string here, and so the bare name as label.
    return PortEntryLabel(name, m_reach.value(name));
}

void PortField::DescribeEntries()
{
    m_reach.clear();
    for (int i = 0; i < count(); ++i) {
        const QString name = itemText(i);
        const int port = PortNumberForText(name);
        // A text that names no port gives 0 and gets no description.
        if (!port)
            continue;
        const PortReach reach = ReachPort(port);
        // Only a local device is identified; a network line or an unreached port gets an empty
        // identity.
        const TtyIdentity tty
            = reach.network || reach.device.isEmpty() ? TtyIdentity{} : IdentifyTty(reach.device);
        m_reach.insert(name, PortReachWords(reach, tty, SystemRoot() + QStringLiteral("/dev/")));
    }
}

void PortField::showPopup()
{
    DescribeEntries();
    QAbstractItemView *list = view();
    // The column's size hint comes from the delegate's labels, so they must be described first;
    // the frame is added for both sides.
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
    QComboBox::showPopup();
}

QString PortReachWords(const PortReach &reach, const TtyIdentity &tty, const QString &devFolder)
{
    if (reach.device.isEmpty())
        return QString();
    if (reach.network)
        return reach.device;
    // With "/dev/" as the folder, "/dev/ttyUSB0" becomes "ttyUSB0"; a path outside it stays whole.
    QString words = reach.device.startsWith(devFolder) ? reach.device.mid(devFolder.size()) : reach.device;
    if (!tty.usbName.isEmpty())
        words += QStringLiteral(", ") + tty.usbName;
    return words;
}

QString PortEntryLabel(const QString &name, const QString &reach)
{
    return reach.isEmpty() ? name : name + QStringLiteral(" \u2014 ") + reach;
}
