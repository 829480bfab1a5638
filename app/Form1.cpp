#include "app/Form1.h"

#include "app/AboutBox.h"
#include "app/AppIcon.h"
#include "app/PollSchedule.h"
#include "app/Controls.h"
#include "app/receivelog/ReceiveLog.h"
#include "app/TabControl.h"
#include "app/TabDispatch.h"
#include "device/DelayField.h"
#include "device/MotionControl.h"
#include "device/SettingsApply.h"
#include "device/Terminal.h"
#include "serial/ConnectionControl.h"
#include "serial/LineSettingsFields.h"
#include "settings/SettingsFile.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

namespace {

constexpr Qt::WindowFlags MainWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                            | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The client area below the menu bar, and where it first appears on the screen.
constexpr QRect ClientArea = TwipsRect(5025, 915, 5640, 8910);

// The row of tabs is 520 twips high; the highest control on any page begins at
// 420 twips, so the pages start there and overlap the bottom of the row a little.
constexpr int TabRowTwips = 520;
constexpr int PageTopTwips = 420;

// The code of the first character a key produces, one byte per character as on
// the line: characters beyond Latin-1 become '?'.
int CharacterCode(QChar character)
{
    return character.unicode() <= 0xFF ? int(character.unicode()) : int('?');
}

} // namespace

Form1::Form1(QWidget *parent) : QMainWindow(parent, MainWindowFlags)
{
    buildControls();
    wireReactions();
}

Form1::~Form1() = default;

void Form1::buildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantrelo 1.1"));
    setWindowIcon(AppIcon());
    setFont(DialogFont());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(ClientArea.size());
    setCentralWidget(client);
    const Container area{client};

    MakeRule(area, "Line1", -180, 0, 5760, 1);

    SSTab1 = new TabControl(Px(TabRowTwips), Px(PageTopTwips), client);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setGeometry(TwipsRect(60, 120, 5535, 8355));
    SSTab1->setFont(DialogFont());
    auto addPage = [this](const char *caption) {
        auto *page = new QWidget;
        const int index = SSTab1->addTab(page, QString::fromLatin1(caption));
        page->setObjectName(QStringLiteral("SSTab1 page %1").arg(index));
        SSTab1->tabBar()->setTabTextColor(index, Colours::Blue);
        return Container{page, PageTopTwips};
    };
    const Container commandsPage = addPage("Commands");
    const Container drivingPage = addPage("Driving");
    const Container settingPage = addPage("Setting");
    const Container rs232Page = addPage("RS232");
    QFrame *picture1 = nullptr;

    Text2 = MakeStatusLine(area, "Text2", " Comm1 : Disconnected", 60, 8520, 2295, 330);
    Text3 = MakeStatusLine(area, "Text3", " Setting Comm1  : 1200,N,8,1  ", 2400, 8520, 3195, 330);

    // "Commands"
    {
        const Container frame2{MakeFrame(commandsPage, "Frame2", "RS232 Tx", 120, 480, 5310, 1275)};
        MakeLabel(frame2, "Label2(0)", "Command :", 240, 600, 1095, 285, BoldFont(), Colours::Red);
        Text1 = MakeTextField(frame2, "Text1", 1440, 540, 3495, 330);

        Text5 = Make<ReceiveLog>(commandsPage, "Text5", 120, 1860, 5295, 6315);
        SetLook(Text5, BoldFont());
        Text5->viewport()->setBackgroundRole(QPalette::Base);
        Text5->viewport()->setAutoFillBackground(true);
    }

    // "Driving": the motion buttons form a cross around "S".
    {
        const Container frame1{MakeFrame(drivingPage, "Frame1", "Motion Commands", 120, 480, 5310, 7755)};
        picture1 = Make<QFrame>(frame1, "Picture1", 120, 300, 5055, 3375);
        picture1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        picture1->setFocusPolicy(Qt::StrongFocus);
        picture1->setAutoFillBackground(true);
        QPalette white = picture1->palette();
        white.setColor(QPalette::Window, Colours::White);
        picture1->setPalette(white);
        MakeLabel(Container{picture1}, "Label13", "Soon or later a video will come...", 1020, 1500, 3075, 675);

        Command2 = MakeButton(frame1, "Command2", "F", 2400, 4680, 495, 495);
        Command5 = MakeButton(frame1, "Command5", "L", 1800, 5280, 495, 495);
        Command6 = MakeButton(frame1, "Command6", "S", 2400, 5280, 495, 495);
        Command4 = MakeButton(frame1, "Command4", "R", 3000, 5280, 495, 495);
        Command7 = MakeButton(frame1, "Command7", "B", 2400, 5880, 495, 495);
        MakeLabel(frame1, "Label9", "Min Speed", 180, 6540, 1155, 375);
        MakeLabel(frame1, "Label8", "Max Speed", 4020, 6480, 1155, 375, BoldFont(), Colours::Red);

        // 0 to 9 keep every motion frame eight characters long.
        Slider1 = Make<QSlider>(frame1, "Slider1", 840, 6840, 3435, 675);
        Slider1->setOrientation(Qt::Horizontal);
        Slider1->setRange(0, 9);
        Slider1->setSingleStep(1);
        Slider1->setPageStep(1);
        Slider1->setTickPosition(QSlider::TicksBelow);
        Slider1->setTickInterval(1);
        Slider1->setValue(5);
        SetLook(Slider1, DialogFont());
    }

    // "Setting"
    {
        const Container frame4{MakeFrame(settingPage, "Frame4", "Internal Setting", 120, 420, 5295, 4755)};
        Check2 = MakeCheckBox(frame4, "Check2", "Play a beep when  Lamp Service turns ON/OFF the lamps",
                              180, 480, 4575, 435);
        Check3 = MakeCheckBox(frame4, "Check3", "Play a beep when Modality is changed", 180, 960, 4575, 435);
        Check4 = MakeCheckBox(frame4, "Check4", "Play a beep when there is a frontal crash", 180, 1440, 4575,
                              435);
        Check1 = MakeCheckBox(frame4, "Check1", "Activate Explorer after the Alarm Clock", 180, 1980, 4155,
                              315);

        const Container frame7{MakeFrame(settingPage, "Frame7", "Time-Date Setting", 120, 5340, 5295, 2055)};
        MakeLabel(frame7, "Label3", "Date :", 120, 420, 735, 255);
        Text6 = MakeTextField(frame7, "Text6", 720, 360, 555, 375);
        MakeLabel(frame7, "Label4", "/", 1260, 420, 255, 315);
        Text7 = MakeTextField(frame7, "Text7", 1380, 360, 555, 375);
        MakeLabel(frame7, "Label5", "/", 1920, 420, 255, 315);
        Text8 = MakeTextField(frame7, "Text8", 2040, 360, 555, 375);
        MakeLabel(frame7, "Label6", "Time :", 120, 960, 735, 255);
        Text9 = MakeTextField(frame7, "Text9", 720, 900, 555, 375);
        MakeLabel(frame7, "Label10", ":", 1320, 960, 255, 315);
        Text10 = MakeTextField(frame7, "Text10", 1380, 900, 555, 375);
        MakeLabel(frame7, "Label11", ".", 1920, 960, 255, 315, BoldFont(9.75));
        Text11 = MakeTextField(frame7, "Text11", 2040, 900, 555, 375);
        MakeLabel(frame7, "Label7", "Alarm :", 120, 1500, 735, 255);
        Text12 = MakeTextField(frame7, "Text12", 720, 1440, 555, 375);
        MakeLabel(frame7, "Label12", ":", 1320, 1500, 255, 315);
        Text13 = MakeTextField(frame7, "Text13", 1380, 1440, 555, 375);
        Check5 = MakeCheckBox(frame7, "Check5", "ON/OFF", 2400, 1500, 1155, 375);

        MakeFrame(settingPage, "Frame5", "", 120, 7500, 5295, 735);
        // Lies over Frame5 but belongs to the page, drawn above the frame.
        Command1 = MakeButton(settingPage, "Command1", "&Apply", 3840, 7680, 1455, 435);
        Command1->setEnabled(false);
        Command1->raise();
    }

    // "RS232"
    {
        const Container frame3{MakeFrame(rs232Page, "Frame3", "USART Setting", 120, 480, 5310, 2895)};
        MakeLabel(frame3, "Label1(0)", "Port           : ", 840, 540, 1320, 330);
        Combo2 = MakeCombo(frame3, "Combo2", "Comm1", 2340, 480, 1590, 315);
        MakeLabel(frame3, "Label1(4)", "Boud-Rate        :", 840, 1020, 1515, 330);
        Combo1 = MakeCombo(frame3, "Combo1", "1200", 2340, 960, 1590, 315);
        MakeLabel(frame3, "Label1(3)", "HandShaking :", 840, 1500, 1410, 330);
        Combo5 = MakeCombo(frame3, "Combo5", "None", 2340, 1440, 1590, 315);
        MakeLabel(frame3, "Label1(2)", "Format         :", 840, 1980, 1365, 330);
        Combo3 = MakeCombo(frame3, "Combo3", "8", 2340, 1920, 1590, 315);
        MakeLabel(frame3, "Label1(1)", "Stop Bit        :", 840, 2460, 1365, 330);
        Combo4 = MakeCombo(frame3, "Combo4", "1", 2340, 2400, 1590, 315);

        const Container frame6{MakeFrame(rs232Page, "Frame6", "Delay", 120, 3540, 5295, 1155)};
        MakeLabel(frame6, "Label1(5)", "Delay Time :", 120, 480, 1155, 330);
        Text4 = MakeTextField(frame6, "Text4", 1260, 420, 795, 375);
    }

    SSTab1->setCurrentIndex(0);

    // The receive poll; it has no visible part.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(10);

    // Menus: access keys only, no shortcut keys.
    menuBar()->setNativeMenuBar(false);
    auto addMenu = [this](const char *name, const char *caption) {
        QMenu *menu = menuBar()->addMenu(QString::fromLatin1(caption));
        menu->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    auto addItem = [](QMenu *menu, const char *name, const char *caption) {
        QAction *item = menu->addAction(QString::fromLatin1(caption));
        item->setObjectName(QString::fromLatin1(name));
        return item;
    };
    File = addMenu("File", "&File");
    Exit = addItem(File, "Exit", "&Exit");
    Setting = addMenu("Setting", "&Setting");
    Connect = addItem(Setting, "Connect", "&Connect");
    Disconnect = addItem(Setting, "Disconnect", "&Disconnect");
    Space1 = Setting->addSeparator();
    Space1->setObjectName(QStringLiteral("Space1"));
    Clear = addItem(Setting, "Clear", "C&lear Log Text ");
    Help = addMenu("Help", "&Help");
    About = addItem(Help, "About", "&About");

    // The Tab key visits the controls in this order.
    const QList<QWidget *> focusOrder{
        SSTab1, Combo1, Combo2, Combo3, Combo4, Combo5, Command7, Command6, Command5, Command4, Command2,
        Text2, Text3, Text1, Text5, Check2, Check3, Check4, Slider1, Command1, Text4, Check1, Text12, Text13,
        Check5, Text9, Text10, Text11, Text6, Text7, Text8, picture1};
    for (qsizetype i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);

    // A fixed window: the client area keeps its size below the menu bar.
    const int menuHeight = menuBar()->sizeHint().height();
    setFixedSize(ClientArea.width(), ClientArea.height() + menuHeight);
    setGeometry(ClientArea.x(), ClientArea.y() - menuHeight, width(), height());
}

void Form1::wireReactions()
{
    // Timer1 ticks only while received characters wait.
    SchedulePoll(*Timer1, MSComm1, [this] { ReceivePoll(*this); });
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int index) { TabSelectReaction(*this, index); });
    Text1->installEventFilter(this);

    // A text change and a pick from the list both run the field's reaction.
    connect(Combo2, &QComboBox::editTextChanged, this, [this] { PortFieldReaction(*this); });
    connect(Combo2, &QComboBox::textActivated, this, [this] { PortFieldReaction(*this); });
    for (QComboBox *lineField : {Combo1, Combo3, Combo4, Combo5}) {
        connect(lineField, &QComboBox::editTextChanged, this, [this] { LineFieldReaction(*this); });
        connect(lineField, &QComboBox::textActivated, this, [this] { LineFieldReaction(*this); });
    }
    connect(Text4, &QLineEdit::textChanged, this, [this] { DelayFieldReaction(*this); });

    for (QCheckBox *box : {Check1, Check2, Check3, Check4, Check5})
        connect(box, &QCheckBox::stateChanged, this, [this] { EnableApplyReaction(*this); });
    for (QLineEdit *field : {Text6, Text7, Text8, Text9, Text10, Text11, Text12, Text13})
        connect(field, &QLineEdit::textChanged, this, [this] { EnableApplyReaction(*this); });
    connect(Command1, &QPushButton::clicked, this, [this] { SettingsApply(*this); });

    const std::pair<QPushButton *, char> motionButtons[] = {
        {Command2, 'F'}, {Command5, 'L'}, {Command6, 'S'}, {Command4, 'R'}, {Command7, 'B'}};
    for (const auto &[button, letter] : motionButtons)
        connect(button, &QPushButton::clicked, this, [this, letter = letter] { MotionButtonReaction(*this, letter); });

    connect(Exit, &QAction::triggered, this, &QWidget::close);
    connect(Connect, &QAction::triggered, this, [this] { ConnectReaction(*this); });
    connect(Disconnect, &QAction::triggered, this, [this] { DisconnectReaction(*this); });
    connect(Clear, &QAction::triggered, this, [this] { ClearLogReaction(*this); });
    connect(About, &QAction::triggered, this, [] { ShowAboutBox(); });
}

bool Form1::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // Coming to this window puts the caret in the command entry, when its page shows;
    // on another page the focus stays where the operator left it.
    if (event->type() == QEvent::WindowActivate && Text1 && Text1->isVisible())
        Text1->setFocus(Qt::ActiveWindowFocusReason);
    return handled;
}

void Form1::closeEvent(QCloseEvent *event)
{
    SaveSettings(*this);
    event->accept();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // The command entry hears every character key before the key edits the text.
    if (watched == Text1 && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (!text.isEmpty())
            CommandEntryReaction(*this, CharacterCode(text.front()));
    }
    return QMainWindow::eventFilter(watched, event);
}
