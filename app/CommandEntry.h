#pragma once

#include <QLineEdit>

// The command entry. However it gets the focus (a tab, the Tab key, coming back
// to the window), the caret goes to the end of the text with nothing selected,
// so that the next key adds to the command instead of replacing it.
class CommandEntry : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override;
};
