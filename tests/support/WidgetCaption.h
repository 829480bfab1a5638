/*
 * Tries each kind of control in turn with qobject_cast, so subclasses match too: a check box is
 * read as a QAbstractButton. A null pointer or another kind of widget gives an empty string.
 */
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

// What a control shows, whatever its kind.
inline QString Caption(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (auto *frame = qobject_cast<const QGroupBox *>(w))
        return frame->title();
    if (auto *field = qobject_cast<const QLineEdit *>(w))
        return field->text();
    if (auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->currentText();
    return {};
}
