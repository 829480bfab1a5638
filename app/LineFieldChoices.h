#pragma once

#include <QStringList>

class QComboBox;

// The values a serial line can take, offered in the drop-down lists of the five
// line fields. The fields stay free text: a list only saves typing.
QStringList PortChoices();
// The standard rates from 110 up that the serial component can set.
QStringList BaudChoices();
QStringList HandshakingChoices();
QStringList FormatChoices();
QStringList StopBitChoices();

// Fills a field's list without touching its text and without a signal, so that no
// reaction runs. It also takes away what a list would otherwise add to typing:
// inline completion (which changes the text as it is typed) and Enter picking the
// matching item (which would run the reaction once more).
void OfferChoices(QComboBox *field, const QStringList &choices);

void OfferLineFieldChoices(QComboBox *port, QComboBox *baud, QComboBox *handshaking, QComboBox *format,
                           QComboBox *stopBits);
