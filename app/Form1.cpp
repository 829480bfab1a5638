#include "app/Form1.h"

#include "app/AboutBox.h"
#include "app/AppIcon.h"
#include "app/CommandEntry.h"
#include "app/CommandHistory.h"
#include "app/Controls.h"
#include "app/LineFieldChoices.h"
#include "app/TabControl.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/LineWatch.h"
#include "device/PollSchedule.h"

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

}  // namespace

Form1::Form1(QWidget *parent) : QMainWindow(parent, MainWindowFlags)
{
    BuildControls();
    WireReactions();
}

Form1::~Form1() = default;

void Form1::BuildControls()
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

    m_tabs = new TabControl(Px(TabRowTwips), Px(PageTopTwips), client);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->setGeometry(TwipsRect(60, 120, 5535, 8355));
    m_tabs->setFont(DialogFont());
    auto addPage = [this](const char *caption) {
        auto *page = new QWidget;
        const int index = m_tabs->addTab(page, QString::fromLatin1(caption));
        page->setObjectName(QStringLiteral("SSTab1 page %1").arg(index));
        m_tabs->tabBar()->setTabTextColor(index, Colours::Blue);
        return Container{page, PageTopTwips};
    };
    const Container commandsPage = addPage("Commands");
    const Container drivingPage = addPage("Driving");
    const Container settingPage = addPage("Setting");
    const Container rs232Page = addPage("RS232");
    QFrame *picture1 = nullptr;

    m_connectionStatus = MakeStatusLine(area, "Text2", " Comm1 : Disconnected", 60, 8520, 2295, 330);
    m_lineStatus = MakeStatusLine(area, "Text3", " Setting Comm1  : 1200,N,8,1  ", 2400, 8520, 3195, 330);

    // "Commands"
    {
        const Container frame2{MakeFrame(commandsPage, "Frame2", "RS232 Tx", 120, 480, 5310, 1275)};
        MakeLabel(frame2, "Label2(0)", "Command :", 240, 600, 1095, 285, BoldFont(), Colours::Red);
        m_commandEntry = MakeTextField<CommandEntry>(frame2, "Text1", 1440, 540, 3495, 330);

        m_receiveLog = Make<ReceiveLog>(commandsPage, "Text5", 120, 1860, 5295, 6315);
        SetLook(m_receiveLog, BoldFont());
        m_receiveLog->viewport()->setBackgroundRole(QPalette::Base);
        m_receiveLog->viewport()->setAutoFillBackground(true);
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
        MakeLabel(Container{picture1}, "Label13", "Soon or later a video will come...", 1020, 1500, 3075,
                  675);

        m_forwardButton = MakeButton(frame1, "Command2", "F", 2400, 4680, 495, 495);
        m_leftButton = MakeButton(frame1, "Command5", "L", 1800, 5280, 495, 495);
        m_stopButton = MakeButton(frame1, "Command6", "S", 2400, 5280, 495, 495);
        m_rightButton = MakeButton(frame1, "Command4", "R", 3000, 5280, 495, 495);
        m_backButton = MakeButton(frame1, "Command7", "B", 2400, 5880, 495, 495);
        MakeLabel(frame1, "Label9", "Min Speed", 180, 6540, 1155, 375);
        MakeLabel(frame1, "Label8", "Max Speed", 4020, 6480, 1155, 375, BoldFont(), Colours::Red);

        // 0 to 9 keep every motion frame eight characters long.
        m_speedSlider = Make<QSlider>(frame1, "Slider1", 840, 6840, 3435, 675);
        m_speedSlider->setOrientation(Qt::Horizontal);
        m_speedSlider->setRange(0, 9);
        m_speedSlider->setSingleStep(1);
        m_speedSlider->setPageStep(1);
        m_speedSlider->setTickPosition(QSlider::TicksBelow);
        m_speedSlider->setTickInterval(1);
        m_speedSlider->setValue(5);
        SetLook(m_speedSlider, DialogFont());
    }

    // "Setting"
    {
        const Container frame4{MakeFrame(settingPage, "Frame4", "Internal Setting", 120, 420, 5295, 4755)};
        m_lampBeepBox = MakeCheckBox(
            frame4, "Check2", "Play a beep when  Lamp Service turns ON/OFF the lamps", 180, 480, 4575, 435);
        m_modalityBeepBox
            = MakeCheckBox(frame4, "Check3", "Play a beep when Modality is changed", 180, 960, 4575, 435);
        m_crashBeepBox = MakeCheckBox(frame4, "Check4", "Play a beep when there is a frontal crash", 180,
                                      1440, 4575, 435);
        m_explorerBox
            = MakeCheckBox(frame4, "Check1", "Activate Explorer after the Alarm Clock", 180, 1980, 4155, 315);

        const Container frame7{MakeFrame(settingPage, "Frame7", "Time-Date Setting", 120, 5340, 5295, 2055)};
        MakeLabel(frame7, "Label3", "Date :", 120, 420, 735, 255);
        m_dayField = MakeTextField(frame7, "Text6", 720, 360, 555, 375);
        MakeLabel(frame7, "Label4", "/", 1260, 420, 255, 315);
        m_monthField = MakeTextField(frame7, "Text7", 1380, 360, 555, 375);
        MakeLabel(frame7, "Label5", "/", 1920, 420, 255, 315);
        m_yearField = MakeTextField(frame7, "Text8", 2040, 360, 555, 375);
        MakeLabel(frame7, "Label6", "Time :", 120, 960, 735, 255);
        m_hoursField = MakeTextField(frame7, "Text9", 720, 900, 555, 375);
        MakeLabel(frame7, "Label10", ":", 1320, 960, 255, 315);
        m_minutesField = MakeTextField(frame7, "Text10", 1380, 900, 555, 375);
        MakeLabel(frame7, "Label11", ".", 1920, 960, 255, 315, BoldFont(9.75));
        m_secondsField = MakeTextField(frame7, "Text11", 2040, 900, 555, 375);
        MakeLabel(frame7, "Label7", "Alarm :", 120, 1500, 735, 255);
        m_alarmHoursField = MakeTextField(frame7, "Text12", 720, 1440, 555, 375);
        MakeLabel(frame7, "Label12", ":", 1320, 1500, 255, 315);
        m_alarmMinutesField = MakeTextField(frame7, "Text13", 1380, 1440, 555, 375);
        m_alarmOnBox = MakeCheckBox(frame7, "Check5", "ON/OFF", 2400, 1500, 1155, 375);
        // Sets the date and time fields from the computer's clock.
        m_nowButton = MakeButton(frame7, "NowButton", "&Now", 2760, 630, 735, 375);
        m_nowButton->setToolTip(QStringLiteral("Date and time from this computer's clock"));

        MakeFrame(settingPage, "Frame5", "", 120, 7500, 5295, 735);
        // Lies over Frame5 but belongs to the page, drawn above the frame.
        m_applyButton = MakeButton(settingPage, "Command1", "&Apply", 3840, 7680, 1455, 435);
        m_applyButton->setEnabled(false);
        m_applyButton->raise();
    }

    // "RS232"
    {
        const Container frame3{MakeFrame(rs232Page, "Frame3", "USART Setting", 120, 480, 5310, 2895)};
        MakeLabel(frame3, "Label1(0)", "Port           : ", 840, 540, 1320, 330);
        m_portField = MakeCombo(frame3, "Combo2", "Comm1", 2340, 480, 1590, 315);
        MakeLabel(frame3, "Label1(4)", "Boud-Rate        :", 840, 1020, 1515, 330);
        m_baudField = MakeCombo(frame3, "Combo1", "1200", 2340, 960, 1590, 315);
        MakeLabel(frame3, "Label1(3)", "HandShaking :", 840, 1500, 1410, 330);
        m_handshakingField = MakeCombo(frame3, "Combo5", "None", 2340, 1440, 1590, 315);
        MakeLabel(frame3, "Label1(2)", "Format         :", 840, 1980, 1365, 330);
        m_formatField = MakeCombo(frame3, "Combo3", "8", 2340, 1920, 1590, 315);
        MakeLabel(frame3, "Label1(1)", "Stop Bit        :", 840, 2460, 1365, 330);
        m_stopBitsField = MakeCombo(frame3, "Combo4", "1", 2340, 2400, 1590, 315);

        const Container frame6{MakeFrame(rs232Page, "Frame6", "Delay", 120, 3540, 5295, 1155)};
        MakeLabel(frame6, "Label1(5)", "Delay Time :", 120, 480, 1155, 330);
        m_delayField = MakeTextField(frame6, "Text4", 1260, 420, 795, 375);
    }

    m_tabs->setCurrentIndex(0);

    // The receive poll; it has no visible part.
    m_pollTimer = new QTimer(this);
    m_pollTimer->setObjectName(QStringLiteral("Timer1"));
    m_pollTimer->setInterval(10);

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
    QMenu *fileMenu = addMenu("File", "&File");
    m_exitItem = addItem(fileMenu, "Exit", "&Exit");
    QMenu *settingMenu = addMenu("Setting", "&Setting");
    m_connectItem = addItem(settingMenu, "Connect", "&Connect");
    m_disconnectItem = addItem(settingMenu, "Disconnect", "&Disconnect");
    settingMenu->addSeparator()->setObjectName(QStringLiteral("Space1"));
    m_clearItem = addItem(settingMenu, "Clear", "C&lear Log Text ");
    QMenu *helpMenu = addMenu("Help", "&Help");
    m_aboutItem = addItem(helpMenu, "About", "&About");

    // The Tab key visits the controls in this order.
    const QList<QWidget *> focusOrder{
        m_tabs,        m_baudField,    m_portField,    m_formatField,  m_stopBitsField,   m_handshakingField,
        m_backButton,  m_stopButton,   m_leftButton,   m_rightButton,  m_forwardButton,   m_connectionStatus,
        m_lineStatus,  m_commandEntry, m_receiveLog,   m_lampBeepBox,  m_modalityBeepBox, m_crashBeepBox,
        m_speedSlider, m_applyButton,  m_delayField,   m_explorerBox,  m_alarmHoursField, m_alarmMinutesField,
        m_alarmOnBox,  m_hoursField,   m_minutesField, m_secondsField, m_dayField,        m_monthField,
        m_yearField,   picture1,       m_nowButton};
    for (qsizetype i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);

    // A fixed window: the client area keeps its size below the menu bar.
    const int menuHeight = menuBar()->sizeHint().height();
    setFixedSize(ClientArea.width(), ClientArea.height() + menuHeight);
    setGeometry(ClientArea.x(), ClientArea.y() - menuHeight, width(), height());
}

void Form1::WireReactions()
{
    m_watch = new LineWatch(m_line, this);
    connect(m_watch, &LineWatch::DeviceBack, this, [this] { DeviceBackReaction(); });
    // Timer1 ticks only while received characters wait.
    SchedulePoll(*m_pollTimer, m_line, [this] { return ReceivePoll(); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { TabSelectReaction(index); });
    m_commandEntry->installEventFilter(this);
    m_portField->installEventFilter(this);
    m_history = new CommandHistory(CommandHistory::DefaultFilePath(), this);
    m_history->Attach(m_commandEntry);
    OfferLineFieldChoices(m_portField, m_baudField, m_handshakingField, m_formatField, m_stopBitsField);

    // A text change and a pick from the list both run the field's reaction.
    connect(m_portField, &QComboBox::editTextChanged, this, [this] { PortFieldReaction(); });
    connect(m_portField, &QComboBox::textActivated, this, [this] { PortFieldReaction(); });
    for (QComboBox *lineField : {m_baudField, m_formatField, m_stopBitsField, m_handshakingField}) {
        connect(lineField, &QComboBox::editTextChanged, this, [this] { LineFieldReaction(); });
        connect(lineField, &QComboBox::textActivated, this, [this] { LineFieldReaction(); });
    }
    connect(m_delayField, &QLineEdit::textChanged, this, [this] { DelayFieldReaction(); });

    for (QCheckBox *box : {m_explorerBox, m_lampBeepBox, m_modalityBeepBox, m_crashBeepBox, m_alarmOnBox})
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
        connect(box, &QCheckBox::checkStateChanged, this, [this] { EnableApplyReaction(); });
#else
        connect(box, &QCheckBox::stateChanged, this, [this] { EnableApplyReaction(); });
#endif
    for (QLineEdit *field : {m_dayField, m_monthField, m_yearField, m_hoursField, m_minutesField,
                             m_secondsField, m_alarmHoursField, m_alarmMinutesField})
        connect(field, &QLineEdit::textChanged, this, [this] { EnableApplyReaction(); });
    for (const NumberField field :
         {NumberField::AlarmHours, NumberField::AlarmMinutes, NumberField::Day, NumberField::Month,
          NumberField::Year, NumberField::Hours, NumberField::Minutes, NumberField::Seconds})
        connect(NumberFieldWidget(field), &QLineEdit::textChanged, this,
                [this, field] { MarkNumberField(field); });
    connect(m_nowButton, &QPushButton::clicked, this, [this] { SetClockNowReaction(); });
    connect(m_speedSlider, &QSlider::valueChanged, this, [this] { ShowSpeedReaction(); });
    connect(m_applyButton, &QPushButton::clicked, this, [this] { SettingsApply(); });

    const std::pair<QPushButton *, char> motionButtons[] = {{m_forwardButton, 'F'},
                                                            {m_leftButton, 'L'},
                                                            {m_stopButton, 'S'},
                                                            {m_rightButton, 'R'},
                                                            {m_backButton, 'B'}};
    for (const auto &[button, letter] : motionButtons)
        connect(button, &QPushButton::clicked, this,
                [this, letter = letter] { MotionButtonReaction(letter); });

    connect(m_exitItem, &QAction::triggered, this, &QWidget::close);
    connect(m_connectItem, &QAction::triggered, this, [this] { ConnectReaction(); });
    connect(m_disconnectItem, &QAction::triggered, this, [this] { DisconnectReaction(); });
    connect(m_clearItem, &QAction::triggered, this, [this] { ClearLogReaction(); });
    connect(m_aboutItem, &QAction::triggered, this, [] { ShowAboutBox(); });
    ShowSpeedReaction();
}

bool Form1::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // Coming to this window puts the caret in the command entry, when its page shows;
    // on another page the focus stays where the operator left it.
    if (event->type() == QEvent::WindowActivate && m_commandEntry && m_commandEntry->isVisible())
        m_commandEntry->setFocus(Qt::ActiveWindowFocusReason);
    return handled;
}

void Form1::closeEvent(QCloseEvent *event)
{
    SaveSettings();
    event->accept();
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    // The port field's tooltip says what the port reaches as it is now.
    if (watched == m_portField && event->type() == QEvent::ToolTip)
        UpdatePortFieldTooltip();
    // The command entry hears every character key before the key edits the text.
    if (watched == m_commandEntry && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (!text.isEmpty()) {
            const int code = CharacterCode(text.front());
            // Enter on an open line sends the entry's text as it stands; that text
            // joins the history (the reaction never changes it).
            const bool sends = code == 13 && m_line.PortOpen();
            CommandEntryReaction(code);
            if (sends)
                m_history->Record(m_commandEntry->text());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
