#include "tests/support/FormControls.h"

namespace {

// The named child, which must exist: a missing control is a broken test set-up.
template <typename T> T *Named(const Form1 &form, const char *name)
{
    T *child = form.findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("The main window has no %s named %s", T::staticMetaObject.className(), name);
    return child;
}

}  // namespace

FormControls::FormControls(const Form1 &form)
    : Timer1(Named<QTimer>(form, "Timer1")),
      SSTab1(Named<QTabWidget>(form, "SSTab1")),
      Text1(Named<QLineEdit>(form, "Text1")),
      Text2(Named<QLineEdit>(form, "Text2")),
      Text3(Named<QLineEdit>(form, "Text3")),
      Text4(Named<QLineEdit>(form, "Text4")),
      Text6(Named<QLineEdit>(form, "Text6")),
      Text7(Named<QLineEdit>(form, "Text7")),
      Text8(Named<QLineEdit>(form, "Text8")),
      Text9(Named<QLineEdit>(form, "Text9")),
      Text10(Named<QLineEdit>(form, "Text10")),
      Text11(Named<QLineEdit>(form, "Text11")),
      Text12(Named<QLineEdit>(form, "Text12")),
      Text13(Named<QLineEdit>(form, "Text13")),
      Text5(Named<ReceiveLog>(form, "Text5")),
      Command1(Named<QPushButton>(form, "Command1")),
      Command2(Named<QPushButton>(form, "Command2")),
      Command4(Named<QPushButton>(form, "Command4")),
      Command5(Named<QPushButton>(form, "Command5")),
      Command6(Named<QPushButton>(form, "Command6")),
      Command7(Named<QPushButton>(form, "Command7")),
      Slider1(Named<QSlider>(form, "Slider1")),
      Check1(Named<QCheckBox>(form, "Check1")),
      Check2(Named<QCheckBox>(form, "Check2")),
      Check3(Named<QCheckBox>(form, "Check3")),
      Check4(Named<QCheckBox>(form, "Check4")),
      Check5(Named<QCheckBox>(form, "Check5")),
      Combo1(Named<QComboBox>(form, "Combo1")),
      Combo2(Named<QComboBox>(form, "Combo2")),
      Combo3(Named<QComboBox>(form, "Combo3")),
      Combo4(Named<QComboBox>(form, "Combo4")),
      Combo5(Named<QComboBox>(form, "Combo5")),
      File(Named<QMenu>(form, "File")),
      Setting(Named<QMenu>(form, "Setting")),
      Help(Named<QMenu>(form, "Help")),
      Exit(Named<QAction>(form, "Exit")),
      Connect(Named<QAction>(form, "Connect")),
      Disconnect(Named<QAction>(form, "Disconnect")),
      Space1(Named<QAction>(form, "Space1")),
      Clear(Named<QAction>(form, "Clear")),
      About(Named<QAction>(form, "About"))
{ }
