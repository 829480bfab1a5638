#include "app/InfoBox.h"

#include <QMessageBox>

void InfoBox(QWidget *parent, const QString &text, const QString &title)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void ReportFailure(QWidget *parent, SerialCode code, std::initializer_list<FailureMessage> table)
{
    for (const FailureMessage &message : table) {
        if (message.code == code) {
            InfoBox(parent, QString::fromUtf8(message.text), QString::fromLatin1(FailureTitle));
            return;
        }
    }
}
