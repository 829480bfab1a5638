#pragma once

#include <QString>

class QWidget;

// Marks a field whose text cannot be used: a red frame, and the problem in its
// tooltip. An empty problem takes the mark away and gives the field back the
// tooltip it had before. Nothing modal: the operator goes on typing.
void MarkField(QWidget *field, const QString &problem);

// True while the field carries a mark.
bool FieldIsMarked(const QWidget *field);
