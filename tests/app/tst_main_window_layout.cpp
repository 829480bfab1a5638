/*
 * Compares the main window with tables of expected places, captions, fonts, colours, menus and
 * focus stops, at its first size and after resizing. In the tests of places and looks, the first
 * word of a row's name is the object name of the control to find, so renaming a row changes what
 * it tests. Places are written in twips, turned into pixels by FromTwips and compared with what
 * RectIn measures; GrowClient does the resizing. Some tests use a TestConsole, which goes through
 * start-up, and others a bare Form1 with only the contents it is created with.
 */
#include "app/Form1.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"
#include "tests/support/WidgetCaption.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

// The main window as start-up leaves it: its controls, their places, captions,
// fonts and colours, its menus and focus order, and the tabs taking clicks.
class MainWindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void StartUpState();
    void ControlGeometry_data();
    void ControlGeometry();
    void FirstSizeAgainPlacesEveryWidgetAsAtFirst();
    void LargerWindowGrowsTheTabsAndTheLog_data();
    void LargerWindowGrowsTheTabsAndTheLog();
    void CaptionsAndLooks_data();
    void CaptionsAndLooks();
    void Menus();
    void FocusOrder();
    void ClickOnTabSelectsIt_data();
    void ClickOnTabSelectsIt();
};

namespace {

// Layout values are given in twips, 15 to the pixel.
QRect FromTwips(int x, int y, int width, int height)
{
    // Integer division drops any remainder. For example, 60, 120, 5535, 8355 gives a rectangle at
    // 4, 8 that is 369 wide and 557 high.
    return QRect(x / 15, y / 15, width / 15, height / 15);
}

// A control's rectangle in its container.
QRect RectIn(const QWidget *control, const QWidget *container)
{
    // mapTo is used instead of geometry() because other widgets, such as a tab page, may lie
    // between control and container. It requires container to be an ancestor of control.
    return QRect(control->mapTo(container, QPoint(0, 0)), control->size());
}

// Makes the client area `extra` larger than at first, and waits until it is.
bool GrowClient(Form1 &form, QSize extra)
{
    // The first client area is 376 x 594 pixels. An extra of 300 x 200 asks for 676 x 794, counted
    // from the first size and not from the present one, so a zero extra restores the start.
    const QSize client = QSize(5640 / 15, 8910 / 15) + extra;
    // The form's own height includes the menu bar, which the client area does not.
    form.resize(client + QSize(0, form.menuBar()->height()));
    // The new size may arrive only after events are handled; if it never does, the wait times out
    // and the result is false.
    return QTest::qWaitFor([&] { return form.centralWidget()->size() == client; });
}

// Every widget of the window, shown or not, with its rectangle in its parent.
QList<std::pair<QString, QRect>> EveryRectangle(const Form1 &form)
{
    QList<std::pair<QString, QRect>> rects;
    // findChildren goes through all levels and includes hidden widgets, so pages behind the
    // current tab are covered too.
    for (const QWidget *widget : form.findChildren<QWidget *>()) {
        if (widget->isWindow())
            continue;  // menus and popups lie outside the window
        // The class name is added because the toolkit's inner widgets can lack an object name and
        // would otherwise be hard to tell apart in a failure.
        QString path
            = widget->objectName() + QLatin1Char(':') + QLatin1String(widget->metaObject()->className());
        // Puts the names of the parents in front, outermost first, and stops below the form.
        for (const QWidget *up = widget->parentWidget(); up && up != &form; up = up->parentWidget())
            path = up->objectName() + QLatin1Char('/') + path;
        rects.append({path, widget->geometry()});
    }
    return rects;
}

}  // namespace

void MainWindowLayoutTest::StartUpState()
{
    TestConsole console;
    Form1 &form = console.Form();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // check below needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(&form));

    QCOMPARE(form.windowTitle(), QStringLiteral("Vantrelo 1.1"));
    QCOMPARE(Ui(form).tabs->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), Ui(form).commandEntry);
    QVERIFY(!Ui(form).applyButton->isEnabled());
    QCOMPARE(Ui(form).connectionStatus->text(), QStringLiteral(" Comm1 : Disconnected"));
    QVERIFY(!form.MSComm1().PortOpen());
    QVERIFY(!Ui(form).pollTimer->isActive());  // it ticks only while received characters wait
    QCOMPARE(Ui(form).pollTimer->interval(), 10);
    for (QCheckBox *box : {Ui(form).explorerFlag, Ui(form).lampFlag, Ui(form).modalityFlag,
                           Ui(form).crashFlag, Ui(form).alarmOnFlag})
        QVERIFY(!box->isChecked());

    // A fixed window whose client area starts right under the menu bar, on its place.
    const QWidget *client = form.centralWidget();
    QCOMPARE(client->size(), QSize(5640 / 15, 8910 / 15));
    // The client area's corner, not the window frame's, lies at 335, 61 on the screen.
    QCOMPARE(client->mapToGlobal(QPoint(0, 0)), QPoint(5025 / 15, 915 / 15));
    QCOMPARE(client->y(), form.menuBar()->height());
    // The first size is the smallest the window can take; it may grow.
    QCOMPARE(form.minimumSize(), form.size());
    QVERIFY(form.maximumSize().width() > form.width() && form.maximumSize().height() > form.height());
    const Qt::WindowFlags flags = form.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowSystemMenuHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    const QList<QSize> iconSizes = form.windowIcon().availableSizes();
    QVERIFY2(iconSizes.contains(QSize(16, 16)) && iconSizes.contains(QSize(32, 32)),
             "the icon has a 16 x 16 and a 32 x 32 picture");
    // QIcon::pixmap may return a smaller picture than asked for, so the exact size is checked for
    // both sides.
    for (const int side : {16, 32})
        QCOMPARE(form.windowIcon().pixmap(QSize(side, side)).size(), QSize(side, side));

    QCOMPARE(Ui(form).speedSlider->value(), 5);
    QCOMPARE(Ui(form).speedSlider->minimum(), 0);
    QCOMPARE(Ui(form).speedSlider->maximum(), 9);
    // Free-text fields whose lists offer the values a line can take.
    for (QComboBox *combo : {Ui(form).baudField, Ui(form).portField, Ui(form).formatField,
                             Ui(form).stopBitsField, Ui(form).handshakingField}) {
        // An editable combo takes any text, so its list must be filled without limiting what can
        // be typed.
        QVERIFY(combo->isEditable());
        QVERIFY(combo->count() > 0);
    }
    QCOMPARE(Ui(form).portField->currentText(), "Comm1");
    QCOMPARE(Ui(form).baudField->currentText(), "1200");
}

void MainWindowLayoutTest::ControlGeometry_data()
{
    // Positions are relative to the container: the client area, the tab control
    // (including its row of tabs), a frame or the picture area.
    QTest::addColumn<QString>("container");
    // The expected rectangle in pixels, relative to the container named in the same row.
    QTest::addColumn<QRect>("geometry");

    QTest::newRow("SSTab1") << "client" << FromTwips(60, 120, 5535, 8355);
    QTest::newRow("Text2") << "client" << FromTwips(60, 8520, 2295, 330);
    QTest::newRow("Text3") << "client" << FromTwips(2400, 8520, 3195, 330);

    QTest::newRow("Frame2") << "SSTab1" << FromTwips(120, 480, 5310, 1275);
    QTest::newRow("Label2(0)") << "Frame2" << FromTwips(240, 600, 1095, 285);
    QTest::newRow("Text1") << "Frame2" << FromTwips(1440, 540, 3495, 330);
    QTest::newRow("Text5") << "SSTab1" << FromTwips(120, 1860, 5295, 6315);

    // Frame2, Frame1 and Frame3 share the corner 120, 480 without clashing, because they belong to
    // different tab pages. Each is measured from SSTab1, not from its page.
    QTest::newRow("Frame1") << "SSTab1" << FromTwips(120, 480, 5310, 7755);
    QTest::newRow("Picture1") << "Frame1" << FromTwips(120, 300, 5055, 3375);
    QTest::newRow("Label13") << "Picture1" << FromTwips(1020, 1500, 3075, 675);
    // The five buttons form a cross around Command6. Neighbours are 600 twips apart, which is 40
    // pixels, and each button is 33 pixels wide, so 7 pixels stay free between them.
    QTest::newRow("Command2 F") << "Frame1" << FromTwips(2400, 4680, 495, 495);
    QTest::newRow("Command5 L") << "Frame1" << FromTwips(1800, 5280, 495, 495);
    QTest::newRow("Command6 S") << "Frame1" << FromTwips(2400, 5280, 495, 495);
    QTest::newRow("Command4 R") << "Frame1" << FromTwips(3000, 5280, 495, 495);
    QTest::newRow("Command7 B") << "Frame1" << FromTwips(2400, 5880, 495, 495);
    QTest::newRow("Label9") << "Frame1" << FromTwips(180, 6540, 1155, 375);
    QTest::newRow("Label8") << "Frame1" << FromTwips(4020, 6480, 1155, 375);
    QTest::newRow("Slider1") << "Frame1" << FromTwips(840, 6840, 3435, 675);

    QTest::newRow("Frame4") << "SSTab1" << FromTwips(120, 420, 5295, 4755);
    QTest::newRow("Check2") << "Frame4" << FromTwips(180, 480, 4575, 435);
    QTest::newRow("Check3") << "Frame4" << FromTwips(180, 960, 4575, 435);
    QTest::newRow("Check4") << "Frame4" << FromTwips(180, 1440, 4575, 435);
    QTest::newRow("Check1") << "Frame4" << FromTwips(180, 1980, 4155, 315);
    // The frame holds three rows of fields at 360, 900 and 1440 twips, 36 pixels apart. Their
    // labels sit 60 twips lower, which is 4 pixels.
    QTest::newRow("Frame7") << "SSTab1" << FromTwips(120, 5340, 5295, 2055);
    QTest::newRow("Label3") << "Frame7" << FromTwips(120, 420, 735, 255);
    QTest::newRow("Text6") << "Frame7" << FromTwips(720, 360, 555, 375);
    QTest::newRow("Label4") << "Frame7" << FromTwips(1260, 420, 255, 315);
    QTest::newRow("Text7") << "Frame7" << FromTwips(1380, 360, 555, 375);
    QTest::newRow("Label5") << "Frame7" << FromTwips(1920, 420, 255, 315);
    QTest::newRow("Text8") << "Frame7" << FromTwips(2040, 360, 555, 375);
    QTest::newRow("Label6") << "Frame7" << FromTwips(120, 960, 735, 255);
    QTest::newRow("Text9") << "Frame7" << FromTwips(720, 900, 555, 375);
    QTest::newRow("Label10") << "Frame7" << FromTwips(1320, 960, 255, 315);
    QTest::newRow("Text10") << "Frame7" << FromTwips(1380, 900, 555, 375);
    QTest::newRow("Label11") << "Frame7" << FromTwips(1920, 960, 255, 315);
    QTest::newRow("Text11") << "Frame7" << FromTwips(2040, 900, 555, 375);
    QTest::newRow("Label7") << "Frame7" << FromTwips(120, 1500, 735, 255);
    QTest::newRow("Text12") << "Frame7" << FromTwips(720, 1440, 555, 375);
    QTest::newRow("Label12") << "Frame7" << FromTwips(1320, 1500, 255, 315);
    QTest::newRow("Text13") << "Frame7" << FromTwips(1380, 1440, 555, 375);
    QTest::newRow("Check5") << "Frame7" << FromTwips(2400, 1500, 1155, 375);
    QTest::newRow("Frame5") << "SSTab1" << FromTwips(120, 7500, 5295, 735);
    // Command1 is measured from SSTab1 although it lies within Frame5's rectangle: the frame spans
    // 7500 to 8235 twips from the top and the button 7680 to 8115.
    QTest::newRow("Command1") << "SSTab1" << FromTwips(3840, 7680, 1455, 435);

    QTest::newRow("Frame3") << "SSTab1" << FromTwips(120, 480, 5310, 2895);
    // Neither the label indexes nor the combo numbers follow the order on screen: from top to
    // bottom the labels run 0, 4, 3, 2, 1 and the combos 2, 1, 5, 3, 4. The rows are 480 twips
    // apart, which is 32 pixels.
    QTest::newRow("Label1(0)") << "Frame3" << FromTwips(840, 540, 1320, 330);
    QTest::newRow("Combo2") << "Frame3" << FromTwips(2340, 480, 1590, 315);
    QTest::newRow("Label1(4)") << "Frame3" << FromTwips(840, 1020, 1515, 330);
    QTest::newRow("Combo1") << "Frame3" << FromTwips(2340, 960, 1590, 315);
    QTest::newRow("Label1(3)") << "Frame3" << FromTwips(840, 1500, 1410, 330);
    QTest::newRow("Combo5") << "Frame3" << FromTwips(2340, 1440, 1590, 315);
    QTest::newRow("Label1(2)") << "Frame3" << FromTwips(840, 1980, 1365, 330);
    QTest::newRow("Combo3") << "Frame3" << FromTwips(2340, 1920, 1590, 315);
    QTest::newRow("Label1(1)") << "Frame3" << FromTwips(840, 2460, 1365, 330);
    QTest::newRow("Combo4") << "Frame3" << FromTwips(2340, 2400, 1590, 315);
    QTest::newRow("Frame6") << "SSTab1" << FromTwips(120, 3540, 5295, 1155);
    QTest::newRow("Label1(5)") << "Frame6" << FromTwips(120, 480, 1155, 330);
    QTest::newRow("Text4") << "Frame6" << FromTwips(1260, 420, 795, 375);
}

void MainWindowLayoutTest::ControlGeometry()
{
    QFETCH(QString, container);
    QFETCH(QRect, geometry);
    // Keeps the part of the row's name before the first blank: "Command2 F" finds Command2, and
    // the F is there for the reader.
    const QString name = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0);

    TestConsole console;
    Form1 &form = console.Form();
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    QWidget *within
        = container == QLatin1String("client") ? form.centralWidget() : form.findChild<QWidget *>(container);
    // RectIn may be called only for an ancestor, and this also catches a control that sits in the
    // wrong container.
    QVERIFY(within && within->isAncestorOf(control));
    QCOMPARE(RectIn(control, within), geometry);

    // Grown and made small again, the window has every control where it was.
    QVERIFY(GrowClient(form, QSize(300, 200)));
    // The way back has to use the first places again; a layout that adds up rounded steps could
    // end a pixel off.
    QVERIFY(GrowClient(form, QSize(0, 0)));
    QCOMPARE(RectIn(control, within), geometry);
}

void MainWindowLayoutTest::FirstSizeAgainPlacesEveryWidgetAsAtFirst()
{
    // Every widget, the toolkit's own parts of the controls included (scroll bars,
    // the row of tabs, the viewport of the log), on every page.
    TestConsole console;
    Form1 &form = console.Form();
    // The snapshot must wait until the window is shown, since Qt may still move inner parts of the
    // controls before that.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto atFirst = EveryRectangle(form);
    // Guards against a snapshot that is nearly empty, for which the comparison at the end would
    // prove little.
    QVERIFY(atFirst.size() > 60);
    // The sizes are all counted from the first one. One extra pixel gives a width that cannot be
    // shared evenly between two halves, and the last entry returns to the start.
    for (const QSize extra : {QSize(400, 300), QSize(1, 1), QSize(0, 250), QSize(0, 0)})
        QVERIFY(GrowClient(form, extra));
    // The lists are compared entry by entry, so a widget added, removed or reordered by the
    // resizing fails as well as one that moved.
    QCOMPARE(EveryRectangle(form), atFirst);
}

void MainWindowLayoutTest::LargerWindowGrowsTheTabsAndTheLog_data()
{
    // The client area 300 pixels wider and 200 higher than at first.
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("geometry");

    // adjusted with zeros in front moves only the right and bottom edges, so the control grows in
    // place; translated moves it without changing its size.
    QTest::newRow("SSTab1 takes the extra room")
        << "client" << FromTwips(60, 120, 5535, 8355).adjusted(0, 0, 300, 200);
    // Text2 grows from 153 to 303 pixels and then ends at 307, counted from the left.
    QTest::newRow("Text2 at the bottom, half the width")
        << "client" << FromTwips(60, 8520, 2295, 330).translated(0, 200).adjusted(0, 0, 150, 0);
    // Text3 moves from 160 to 310, so the gap of 3 pixels behind Text2 stays. It grows from 213 to
    // 363 pixels and ends at 673, which keeps 3 pixels free in the client area of 676.
    QTest::newRow("Text3 at the bottom, the other half")
        << "client" << FromTwips(2400, 8520, 3195, 330).translated(150, 200).adjusted(0, 0, 150, 0);
    QTest::newRow("Frame2 widens") << "SSTab1" << FromTwips(120, 480, 5310, 1275).adjusted(0, 0, 300, 0);
    QTest::newRow("Text1 widens in its place")
        << "Frame2" << FromTwips(1440, 540, 3495, 330).adjusted(0, 0, 300, 0);
    // The entry's right edge and this control both move by 300, so the 45 twips between them, 3
    // pixels, do not change.
    QTest::newRow("SendOptions stays at the entry's right end")
        << "Frame2" << FromTwips(4980, 540, 285, 330).translated(300, 0);
    QTest::newRow("SendProgress widens with the entry")
        << "Frame2" << FromTwips(240, 930, 3780, 270).adjusted(0, 0, 300, 0);
    QTest::newRow("SendCancel follows the right end")
        << "Frame2" << FromTwips(4140, 900, 1050, 315).translated(300, 0);
    QTest::newRow("Label2(0) stays") << "Frame2" << FromTwips(240, 600, 1095, 285);
    QTest::newRow("Text5 takes the room below the entry")
        << "SSTab1" << FromTwips(120, 1860, 5295, 6315).adjusted(0, 0, 300, 200);
    // From here on the rows expect the first rectangles unchanged: the controls on the other pages
    // do not use the extra room.
    QTest::newRow("Frame1 stays at the top left") << "SSTab1" << FromTwips(120, 480, 5310, 7755);
    QTest::newRow("Command6 stays") << "Frame1" << FromTwips(2400, 5280, 495, 495);
    QTest::newRow("Frame4 stays") << "SSTab1" << FromTwips(120, 420, 5295, 4755);
    QTest::newRow("Command1 stays") << "SSTab1" << FromTwips(3840, 7680, 1455, 435);
    QTest::newRow("Frame3 stays") << "SSTab1" << FromTwips(120, 480, 5310, 2895);
    QTest::newRow("Combo2 stays") << "Frame3" << FromTwips(2340, 480, 1590, 315);
}

void MainWindowLayoutTest::LargerWindowGrowsTheTabsAndTheLog()
{
    QFETCH(QString, container);
    QFETCH(QRect, geometry);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0);

    TestConsole console;
    Form1 &form = console.Form();
    QVERIFY(GrowClient(form, QSize(300, 200)));
    auto *control = form.findChild<QWidget *>(name);
    QWidget *within
        = container == QLatin1String("client") ? form.centralWidget() : form.findChild<QWidget *>(container);
    // A misspelt row name or container gives a null pointer, which has to stop the test before
    // RectIn uses it.
    QVERIFY(control && within);
    QCOMPARE(RectIn(control, within), geometry);
    // The row of tabs spans the grown tab area: no grey corner is left beside it.
    QTabBar *tabs = Ui(form).tabs->tabBar();
    // QRect::right() is left plus width minus 1, hence the added 1. Index 3 is the last of the
    // four tabs.
    QCOMPARE(tabs->tabRect(3).right() + 1, Ui(form).tabs->width());
}

void MainWindowLayoutTest::CaptionsAndLooks_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("colour");  // invalid: the toolkit's default

    // A default-constructed QColor is invalid, which is how a row asks for the toolkit's own
    // colour.
    const QColor standard;
    const QColor blue(0, 0, 255), red(255, 0, 0), darkRed(192, 0, 0);
    // Captions are compared character by character, so the leading blank here and the runs of
    // blanks further down are part of the expected text.
    QTest::newRow("Text2") << " Comm1 : Disconnected" << true << darkRed;
    QTest::newRow("Text3") << " Setting Comm1  : 1200,N,8,1  " << true << darkRed;
    QTest::newRow("Frame2") << "RS232 Tx" << true << blue;
    QTest::newRow("Label2(0)") << "Command :" << true << red;
    QTest::newRow("Text1") << "" << false << standard;
    QTest::newRow("Frame1") << "Motion Commands" << true << blue;
    QTest::newRow("Label13") << "Soon or later a video will come..." << true << standard;
    QTest::newRow("Command2") << "F" << true << standard;
    QTest::newRow("Command5") << "L" << true << standard;
    QTest::newRow("Command6") << "S" << true << standard;
    QTest::newRow("Command4") << "R" << true << standard;
    QTest::newRow("Command7") << "B" << true << standard;
    QTest::newRow("Label9") << "Min Speed" << true << standard;
    QTest::newRow("Label8") << "Max Speed" << true << red;
    QTest::newRow("Frame4") << "Internal Setting" << true << blue;
    QTest::newRow("Check2 two blanks after when")
        << "Play a beep when  Lamp Service turns ON/OFF the lamps" << false << standard;
    QTest::newRow("Check3") << "Play a beep when Modality is changed" << false << standard;
    QTest::newRow("Check4") << "Play a beep when there is a frontal crash" << false << standard;
    QTest::newRow("Check1") << "Activate Explorer after the Alarm Clock" << false << standard;
    QTest::newRow("Frame7") << "Time-Date Setting" << true << blue;
    QTest::newRow("Label3") << "Date :" << true << standard;
    QTest::newRow("Label4") << "/" << true << standard;
    QTest::newRow("Label6") << "Time :" << true << standard;
    QTest::newRow("Label10") << ":" << true << standard;
    QTest::newRow("Label11") << "." << true << standard;
    QTest::newRow("Label7") << "Alarm :" << true << standard;
    QTest::newRow("Check5") << "ON/OFF" << false << standard;
    // The frame shows no caption, but its font and colour are still checked like those of the
    // other frames.
    QTest::newRow("Frame5 without caption") << "" << true << blue;
    // The & marks the letter used with Alt and is part of the stored caption, though it is not
    // drawn as such.
    QTest::newRow("Command1") << "&Apply" << true << standard;
    QTest::newRow("Frame3") << "USART Setting" << true << blue;
    QTest::newRow("Label1(0) Port, 11 blanks") << "Port           : " << true << standard;
    QTest::newRow("Label1(4) Boud-Rate, 8 blanks") << "Boud-Rate        :" << true << standard;
    QTest::newRow("Label1(3)") << "HandShaking :" << true << standard;
    QTest::newRow("Label1(2) Format, 9 blanks") << "Format         :" << true << standard;
    QTest::newRow("Label1(1) Stop Bit, 8 blanks") << "Stop Bit        :" << true << standard;
    QTest::newRow("Frame6") << "Delay" << true << blue;
    QTest::newRow("Label1(5)") << "Delay Time :" << true << standard;
    // For the five combos the caption is the text in the field. The values agree with the summary
    // expected in Text3, 1200,N,8,1 on Comm1.
    QTest::newRow("Combo1") << "1200" << false << standard;
    QTest::newRow("Combo2") << "Comm1" << false << standard;
    QTest::newRow("Combo3") << "8" << false << standard;
    QTest::newRow("Combo4") << "1" << false << standard;
    QTest::newRow("Combo5") << "None" << false << standard;
}

void MainWindowLayoutTest::CaptionsAndLooks()
{
    QFETCH(QString, caption);
    QFETCH(bool, bold);
    QFETCH(QColor, colour);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 0);

    // A window without the start-up load: the contents it is created with.
    Form1 form;
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY2(control, qPrintable(name));
    QCOMPARE(Caption(control), caption);
    QCOMPARE(control->font().bold(), bold);
    // Widgets differ in the palette role they draw text with, so the role is asked from the
    // control instead of assumed.
    const QPalette::ColorRole role = control->foregroundRole();
    // Without a colour in the row, the expected one is what the application's palette gives for
    // this kind of widget.
    const QColor expected = colour.isValid() ? colour : QApplication::palette(control).color(role);
    // The Active group is named outright, so a disabled control is not judged by its greyed
    // colour.
    QCOMPARE(control->palette().color(QPalette::Active, role), expected);
}

void MainWindowLayoutTest::Menus()
{
    Form1 form;
    const QList<QAction *> bar = form.menuBar()->actions();
    // The loop below uses the same index for bar and expected, so the count must be right before
    // it starts.
    QCOMPARE(bar.size(), 4);

    // Items are written as object name, equals sign and text, with "-" for the text of a
    // separator. "Space1=-" is thus a separator with a name and "=-" one without. The blank at the
    // end of "C&lear Log Text " counts.
    const QList<std::pair<QString, QStringList>> expected{
        {"&File", {"Exit=&Exit"}},
        {"&Setting", {"Connect=&Connect", "Disconnect=&Disconnect", "Space1=-", "Clear=C&lear Log Text "}},
        {"&Line", {"DTR=&DTR", "RTS=&RTS", "=-", "Break=Send &Break"}},
        {"&Help", {"About=&About"}}};
    for (qsizetype m = 0; m < bar.size(); ++m) {
        QMenu *menu = bar[m]->menu();
        QVERIFY(menu);
        QCOMPARE(menu->title(), expected[m].first);
        QStringList items;
        for (QAction *item : menu->actions()) {
            // Builds the same name=text form as the table, so one comparison covers names, texts,
            // separators and their order.
            items << item->objectName() + QLatin1Char('=')
                         + (item->isSeparator() ? QStringLiteral("-") : item->text());
            // The & letters in the texts are not shortcuts in Qt's sense; an item with a key
            // combination of its own would fail here.
            QVERIFY(item->shortcut().isEmpty());
            // The modem lines' items wait for an open line; every other item is always enabled.
            QCOMPARE(item->isEnabled(), menu->objectName() != QStringLiteral("Line") || item->isSeparator());
            QVERIFY(item->isVisible() && !item->isChecked());
        }
        QCOMPARE(items, expected[m].second);
    }
    QVERIFY(Ui(form).menuSeparator->isSeparator());
}

void MainWindowLayoutTest::FocusOrder()
{
    Form1 form;
    // Controls of all the tab pages are listed together, because the focus chain also runs through
    // widgets on hidden pages.
    const QStringList expected{
        "SSTab1",   "Combo1",   "Combo2",   "Combo3",   "Combo4", "Combo5", "Command7", "Command6",
        "Command5", "Command4", "Command2", "Text2",    "Text3",  "Text1",  "Text5",    "Check2",
        "Check3",   "Check4",   "Slider1",  "Command1", "Text4",  "Check1", "Text12",   "Text13",
        "Check5",   "Text9",    "Text10",   "Text11",   "Text6",  "Text7",  "Text8",    "Picture1"};

    // The named controls in the order the focus chain visits them from the tab control.
    QStringList visited;
    // The chain is a ring, so the walk may start anywhere and ends when it comes back to this
    // widget. Starting at the row of tabs makes SSTab1 the first entry.
    QWidget *start = Ui(form).tabs->tabBar();
    QWidget *w = start;
    do {
        QWidget *named = w;
        // The widget that takes the focus can be an inner part of a control, as the row of tabs is
        // of SSTab1. The climb goes up to the nearest listed name and stops at the form if there
        // is none.
        while (named && !expected.contains(named->objectName()) && named != &form)
            named = named->parentWidget();
        // Only widgets that accept the Tab key count, and a control with several such parts is
        // noted once, at its first stop.
        if (w->focusPolicy() & Qt::TabFocus && named && named != &form
            && !visited.contains(named->objectName()))
            visited << named->objectName();
        w = w->nextInFocusChain();
    } while (w != start);
    // A listed control that the chain misses, or that does not take Tab focus, leaves visited too
    // short and fails here.
    QCOMPARE(visited, expected);
}

void MainWindowLayoutTest::ClickOnTabSelectsIt_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("fromBottom");  // pixels above the bottom of the row of tabs

    // With a row 35 pixels high, 17 from the bottom is y = 18, about the middle; the rows with 2
    // click at y = 33.
    QTest::newRow("middle of RS232") << 3 << 17;
    // The pages start a little inside the row; the tab still takes that click.
    QTest::newRow("bottom edge of RS232, under a page") << 3 << 2;
    QTest::newRow("bottom edge of Commands") << 0 << 2;
}

void MainWindowLayoutTest::ClickOnTabSelectsIt()
{
    QFETCH(int, index);
    QFETCH(int, fromBottom);

    TestConsole console;
    Form1 &form = console.Form();
    QTabBar *tabs = Ui(form).tabs->tabBar();
    QCOMPARE(tabs->count(), 4);
    // 520 / 15 is 34.67, rounded up here, whereas FromTwips would cut it to 34.
    QCOMPARE(tabs->height(), 35);  // 520 twips
    // Starts on a different tab than the one to be clicked, so that the click has something to
    // change: index 0 starts from 3, and index 3 from 0.
    Ui(form).tabs->setCurrentIndex(index == 0 ? 3 : 0);

    const QRect tab = tabs->tabRect(index);
    // The point is turned into the tab control's coordinates, because the widget search and the
    // click below both start from there.
    const QPoint at = tabs->mapTo(Ui(form).tabs, QPoint(tab.center().x(), tabs->height() - fromBottom));
    // mouseClick delivers to the widget it is given, whatever covers it. Asking childAt first
    // finds the widget on top at that point, which near the bottom edge can be a page instead of
    // the row of tabs, as with a real mouse.
    QWidget *target = Ui(form).tabs->childAt(at);
    QVERIFY(target);
    // mouseClick expects a position inside the target, so the point is mapped once more.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(Ui(form).tabs, at));
    QCOMPARE(Ui(form).tabs->currentIndex(), index);
}

QTEST_MAIN(MainWindowLayoutTest)
#include "tst_main_window_layout.moc"
