/*
 * Supplies the drop-down lists for the five line fields and puts them in without disturbing what a
 * field already says. OfferLineFieldChoices pairs each field with its list, and OfferChoices does
 * the filling, which may be repeated on the same field.
 */
#include "app/LineFieldChoices.h"

#include "serial/TermiosLine.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// Swallows Enter in a field's text, where with a list it would pick the matching item.
class EnterIsNoPick : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Accepted, or it would travel on to the field itself.
                key->accept();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QStringList PortChoices()
{
    return {"Comm1", "Comm2", "Comm3", "Comm4"};
}

QStringList BaudChoices()
{
    // Asking the component, rather than copying its table, keeps the list to what it can set.
    static constexpr int Rates[]
        = {110,     134,     150,     200,     300,     600,     1200,    1800,   2400,   4800,
           9600,    19200,   38400,   57600,   115200,  230400,  460800,  500000, 576000, 921600,
           1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};
    QStringList choices;
    for (const int rate : Rates) {
        // A rate the component has no speed for is left out, so the list can be shorter than the
        // table.
        if (SpeedForBaud(rate))
            choices.append(QString::number(rate));
    }
    return choices;
}

QStringList HandshakingChoices()
{
    return {"None", "Even", "Odd", "Mark", "Space"};
}
QStringList FormatChoices()
{
    return {"5", "6", "7", "8"};
}
QStringList StopBitChoices()
{
    return {"1", "1.5", "2"};
}

void OfferChoices(QComboBox *field, const QStringList &choices)
{
    // Clearing, filling and selecting would each emit change signals; the field's own stay blocked
    // until this function returns.
    const QSignalBlocker blockField(field);
    const QString text = field->currentText();
    field->setCompleter(nullptr);
    constexpr char Filtered[] = "vantreloEnterIsNoPick";
    // The property records that the filter is in place, so filling the list again does not install
    // a second one. The filter is a child of the line edit and is deleted with it.
    if (QLineEdit *edit = field->lineEdit(); edit && !edit->property(Filtered).toBool()) {
        edit->installEventFilter(new EnterIsNoPick(edit));
        edit->setProperty(Filtered, true);
    }
    field->clear();
    field->addItems(choices);
    // A text outside the list gives -1, no selection. Selecting also rewrites the edit text, so
    // the saved text is put back last: "1234" among the baud rates selects nothing and still reads
    // "1234".
    field->setCurrentIndex(int(choices.indexOf(text)));
    field->setEditText(text);
}

void OfferLineFieldChoices(QComboBox *port, QComboBox *baud, QComboBox *handshaking, QComboBox *format,
                           QComboBox *stopBits)
{
    OfferChoices(port, PortChoices());
    OfferChoices(baud, BaudChoices());
    OfferChoices(handshaking, HandshakingChoices());
    OfferChoices(format, FormatChoices());
    OfferChoices(stopBits, StopBitChoices());
}
