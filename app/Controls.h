#pragma once

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QRect>
#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Layout positions and sizes of both windows are given in twips: 1440 to the
// inch, 15 to the pixel at 96 dots per inch.
constexpr int TwipsPerPixel = 15;

constexpr int Px(int twips)
{
    // Rounds half away from zero, so that negative positions round like positive ones.
    return twips >= 0 ? (twips + TwipsPerPixel / 2) / TwipsPerPixel
                      : -((-twips + TwipsPerPixel / 2) / TwipsPerPixel);
}

constexpr QRect TwipsRect(int x, int y, int width, int height)
{
    return QRect(Px(x), Px(y), Px(width), Px(height));
}

namespace Colours {
inline const QColor Blue{0, 0, 255};
inline const QColor Red{255, 0, 0};
inline const QColor DarkRed{192, 0, 0};
inline const QColor LightGrey{192, 192, 192};
inline const QColor White{255, 255, 255};
}  // namespace Colours

// The windows' fonts. Liberation Sans has the metrics of the classic dialog font
// and is present on every desktop the console targets.
QFont DialogFont();  // regular, 8 pt
QFont BoldFont(double points = 8.0);  // bold

// A control's font and text colour, set on the control itself so that it does not
// take them from its frame (whose caption is blue and bold). An invalid colour
// means the toolkit's default text colour; disabled controls keep their grey.
void SetLook(QWidget *widget, const QFont &font, const QColor &textColour = {});

// Where a control goes: its container, and how far below the origin that the
// positions count from the container's own top edge lies.
struct Container {
    QWidget *widget;
    int topTwips = 0;
};

// Creates a control in its container, named and placed by twips.
template <typename Widget>
Widget *Make(const Container &in, const char *name, int x, int y, int width, int height)
{
    auto *widget = new Widget(in.widget);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(Px(x), Px(y) - Px(in.topTwips), Px(width), Px(height));
    return widget;
}

// The kinds of control both windows use, with their looks. Texts are plain ASCII.
QGroupBox *MakeFrame(const Container &in, const char *name, const char *caption, int x, int y, int width,
                     int height);
QLabel *MakeLabel(const Container &in, const char *name, const char *text, int x, int y, int width,
                  int height, const QFont &font = BoldFont(), const QColor &colour = {});
// Text fields take text of any length: nothing the operator pastes is cut.
void TakeAnyLength(QLineEdit *field);
template <typename Field = QLineEdit>
Field *MakeTextField(const Container &in, const char *name, int x, int y, int width, int height)
{
    auto *field = Make<Field>(in, name, x, y, width, height);
    SetLook(field, DialogFont());
    TakeAnyLength(field);
    return field;
}
QLineEdit *MakeStatusLine(const Container &in, const char *name, const char *text, int x, int y, int width,
                          int height);
QCheckBox *MakeCheckBox(const Container &in, const char *name, const char *caption, int x, int y, int width,
                        int height);
QPushButton *MakeButton(const Container &in, const char *name, const char *caption, int x, int y, int width,
                        int height);
QComboBox *MakeCombo(const Container &in, const char *name, const char *text, int x, int y, int width,
                     int height);
// The same for a combo field made already (one of a kind of its own).
void SetUpCombo(QComboBox *combo, const char *text);
// A horizontal straight line from (x1, y) to (x2, y), `thickness` pixels wide.
QFrame *MakeRule(const Container &in, const char *name, int x1, int y, int x2, int thickness);
