#pragma once

#include <QAccessibleInterface>

// Presents a ReceiveLog to assistive technology as a read-only multi-line text box.
QAccessibleInterface *receiveLogAccessibleFactory(const QString &className, QObject *object);
