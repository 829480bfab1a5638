/*
 * Finds the main window's controls by object name and hands them out as typed pointers under the
 * names tests use. Building a FormControls looks up the whole set through Named(), so one missing
 * control stops the test program even if the test at hand does not use it. LineFieldNamed() builds
 * such a set and picks one of five combo boxes from it. The pointers are borrowed: they belong to
 * the form's object tree and are valid only while the form and its controls live.
 */
#include "tests/support/FormControls.h"

namespace {

// The named child, which must exist: a missing control is a broken test set-up.
template <typename T> T *Named(const Form1 &form, const char *name)
{
    // The search goes through all levels of children and matches both type and name, so a control
    // whose class has changed is not found either. The form is const but the child is not, which
    // lets a test operate it.
    T *child = form.findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("The main window has no %s named %s", T::staticMetaObject.className(), name);
    return child;
}

}  // namespace

FormControls::FormControls(const Form1 &form)
    : pollTimer(Named<QTimer>(form, "Timer1")),
      tabs(Named<QTabWidget>(form, "SSTab1")),
      connectionStatus(Named<QLineEdit>(form, "Text2")),
      lineStatus(Named<QLineEdit>(form, "Text3")),
      commandEntry(Named<QLineEdit>(form, "Text1")),
      receiveLog(Named<ReceiveLog>(form, "Text5")),
      forwardButton(Named<QPushButton>(form, "Command2")),
      rightButton(Named<QPushButton>(form, "Command4")),
      leftButton(Named<QPushButton>(form, "Command5")),
      stopButton(Named<QPushButton>(form, "Command6")),
      backButton(Named<QPushButton>(form, "Command7")),
      speedSlider(Named<QSlider>(form, "Slider1")),
      lampFlag(Named<QCheckBox>(form, "Check2")),
      modalityFlag(Named<QCheckBox>(form, "Check3")),
      crashFlag(Named<QCheckBox>(form, "Check4")),
      explorerFlag(Named<QCheckBox>(form, "Check1")),
      alarmHour(Named<QLineEdit>(form, "Text12")),
      alarmMinute(Named<QLineEdit>(form, "Text13")),
      alarmOnFlag(Named<QCheckBox>(form, "Check5")),
      dateDay(Named<QLineEdit>(form, "Text6")),
      dateMonth(Named<QLineEdit>(form, "Text7")),
      dateYear(Named<QLineEdit>(form, "Text8")),
      timeHour(Named<QLineEdit>(form, "Text9")),
      timeMinute(Named<QLineEdit>(form, "Text10")),
      timeSecond(Named<QLineEdit>(form, "Text11")),
      applyButton(Named<QPushButton>(form, "Command1")),
      portField(Named<QComboBox>(form, "Combo2")),
      baudField(Named<QComboBox>(form, "Combo1")),
      handshakingField(Named<QComboBox>(form, "Combo5")),
      formatField(Named<QComboBox>(form, "Combo3")),
      stopBitsField(Named<QComboBox>(form, "Combo4")),
      delayField(Named<QLineEdit>(form, "Text4")),
      fileMenu(Named<QMenu>(form, "File")),
      settingMenu(Named<QMenu>(form, "Setting")),
      helpMenu(Named<QMenu>(form, "Help")),
      exitAction(Named<QAction>(form, "Exit")),
      connectAction(Named<QAction>(form, "Connect")),
      disconnectAction(Named<QAction>(form, "Disconnect")),
      menuSeparator(Named<QAction>(form, "Space1")),
      clearLogAction(Named<QAction>(form, "Clear")),
      aboutAction(Named<QAction>(form, "About"))
{ }

QComboBox *LineFieldNamed(const Form1 &form, const QString &name)
{
    // Only the pointers are copied, so the one returned stays valid after `ui` is gone.
    const FormControls ui(form);
    if (name == QLatin1String("port"))
        return ui.portField;
    if (name == QLatin1String("baud"))
        return ui.baudField;
    if (name == QLatin1String("handshaking"))
        return ui.handshakingField;
    if (name == QLatin1String("format"))
        return ui.formatField;
    if (name == QLatin1String("stop"))
        return ui.stopBitsField;
    // qFatal() does not return, so an unknown name in a table row ends the program and no return
    // value is needed.
    qFatal("no field named %s", qPrintable(name));
}
