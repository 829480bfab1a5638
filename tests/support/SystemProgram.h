#pragma once

#include <QString>

// The path of a program the tests start, looked for on PATH and then in the
// sbin folders: Debian installs servers such as ser2net and mosquitto in
// /usr/sbin, which an ordinary user's PATH leaves out. Empty when none is found.
QString SystemProgram(const QString &name);
