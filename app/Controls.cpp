/*
 * Creates the controls that windows are built from, each parented to its container, placed from
 * twips and given its font and colours. Most factories call Make() for the object and its
 * geometry, set the kind's own properties, then finish with SetLook(). A special colour, such as
 * the status line's background, has to build on the palette SetLook() leaves behind.
 */
#include "app/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

#include <limits>

QFont DialogFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(8.0);
    font.setWeight(QFont::Normal);
    return font;
}

QFont BoldFont(double points)
{
    QFont font = DialogFont();
    font.setPointSizeF(points);
    font.setWeight(QFont::Bold);
    return font;
}

void SetLook(QWidget *widget, const QFont &font, const QColor &textColour)
{
    widget->setFont(font);
    // The application's palette for this widget's class supplies the default colours; the widget's
    // current palette could already hold a colour passed down from its frame.
    const QPalette defaults = QApplication::palette(widget);
    QPalette palette = widget->palette();
    // The Disabled group is left out, which is what keeps disabled text grey.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            palette.setColor(group, role, textColour.isValid() ? textColour : defaults.color(group, role));
    }
    widget->setPalette(palette);
}

QGroupBox *MakeFrame(const Container &in, const char *name, const char *caption, int x, int y, int width,
                     int height)
{
    auto *frame = Make<QGroupBox>(in, name, x, y, width, height);
    frame->setTitle(QString::fromLatin1(caption));
    SetLook(frame, BoldFont(), Colours::Blue);
    return frame;
}

QLabel *MakeLabel(const Container &in, const char *name, const char *text, int x, int y, int width,
                  int height, const QFont &font, const QColor &colour)
{
    auto *label = Make<QLabel>(in, name, x, y, width, height);
    label->setText(QString::fromLatin1(text));
    // Stops QLabel from guessing the format, so text that looks like markup is shown literally.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetLook(label, font, colour);
    return label;
}

// QLineEdit's own limit is 32767 characters, and it cuts longer text when the text is set; lift
// the limit before filling a field.
void TakeAnyLength(QLineEdit *field)
{
    field->setMaxLength(std::numeric_limits<int>::max());
}

// A status line under the tabs: dark red bold on light grey, written by the program only.
QLineEdit *MakeStatusLine(const Container &in, const char *name, const char *text, int x, int y, int width,
                          int height)
{
    auto *field = Make<QLineEdit>(in, name, x, y, width, height);
    field->setReadOnly(true);
    TakeAnyLength(field);
    field->setText(QString::fromLatin1(text));
    SetLook(field, BoldFont(), Colours::DarkRed);
    // Fetched after SetLook() so that the dark red text survives; only the background role
    // changes.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Colours::LightGrey);
    field->setPalette(palette);
    return field;
}

QCheckBox *MakeCheckBox(const Container &in, const char *name, const char *caption, int x, int y, int width,
                        int height)
{
    auto *box = Make<QCheckBox>(in, name, x, y, width, height);
    box->setText(QString::fromLatin1(caption));
    SetLook(box, DialogFont());
    return box;
}

QPushButton *MakeButton(const Container &in, const char *name, const char *caption, int x, int y, int width,
                        int height)
{
    auto *button = Make<QPushButton>(in, name, x, y, width, height);
    button->setText(QString::fromLatin1(caption));
    // Buttons inside a QDialog are auto-default from the start and could take Enter when focused.
    // A window that wants a default button sets it itself.
    button->setAutoDefault(false);
    SetLook(button, BoldFont());
    return button;
}

// An editable field with an empty list: the operator types into it, and Enter adds
// nothing to the list.
QComboBox *MakeCombo(const Container &in, const char *name, const char *text, int x, int y, int width,
                     int height)
{
    auto *combo = Make<QComboBox>(in, name, x, y, width, height);
    SetUpCombo(combo, text);
    return combo;
}

void SetUpCombo(QComboBox *combo, const char *text)
{
    // Must come first: a combo box has no line edit until it is editable, and lineEdit() would
    // return null below.
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    TakeAnyLength(combo->lineEdit());
    combo->setEditText(QString::fromLatin1(text));
    SetLook(combo, DialogFont());
}

QFrame *MakeRule(const Container &in, const char *name, int x1, int y, int x2, int thickness)
{
    auto *rule = new QFrame(in.widget);
    rule->setObjectName(QString::fromLatin1(name));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setLineWidth(thickness);
    // Both ends are rounded before subtracting, so the line ends exactly at Px(x2): from 240 to
    // 5280 twips it starts at pixel 16 and is 352 - 16 = 336 wide. Thickness is already in pixels
    // and is not converted, which is why Make() is not used here.
    rule->setGeometry(Px(x1), Px(y) - Px(in.topTwips), Px(x2) - Px(x1), thickness);
    SetLook(rule, DialogFont());
    return rule;
}
