#include "app/Form1.h"

#include "app/AboutBox.h"
#include "app/AppIcon.h"
#include "app/BusyCursor.h"
#include "app/Controls.h"
#include "app/LineMenu.h"
#include "app/ModemStatusView.h"
#include "app/SequenceHold.h"
#include "app/SequenceProgress.h"
#include "app/TabControl.h"
#include "app/WindowGrowth.h"
#include "app/WindowPlace.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/BoardController.h"
#include "serial/LineSettingsText.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

namespace {

constexpr Qt::WindowFlags MainWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                            | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// The client area below the menu bar, and where it first appears on the screen.
constexpr QRect ClientArea = TwipsRect(5025, 915, 5640, 8910);

}  // namespace

Form1::Form1(QWidget *parent) : QMainWindow(parent, MainWindowFlags)
{
    m_controller = new BoardController(this);
    // Before the pages listen to the controller: the pointer is gone before a page
    // tells how a sequence ended.
    ShowBusyDuringPauses(*m_controller, this);
    // So is the input, held while a sequence runs.
    new SequenceHold(*m_controller, this);
    BuildControls();
    BuildMenus();
    SetFocusOrder();
    WireReactions();
    GrowWithWindow(*this);
}

Form1::~Form1()
{
    // The pages go before the controller they use.
    m_commands = nullptr;
    m_driving = nullptr;
    m_setting = nullptr;
    m_rs232 = nullptr;
    delete takeCentralWidget();
}

SerialPort &Form1::MSComm1()
{
    return m_controller->MSComm1();
}

const SerialPort &Form1::MSComm1() const
{
    return m_controller->MSComm1();
}

std::int32_t Form1::DelayFactor() const
{
    return m_controller->DelayFactor();
}

QTabWidget *Form1::Tabs() const
{
    return m_tabs;
}

void Form1::BuildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vantrelo 1.1"));
    setWindowIcon(AppIcon());
    setFont(DialogFont());

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    // The first size is the smallest; a larger window gives the room to the tabs.
    client->setMinimumSize(ClientArea.size());
    setCentralWidget(client);
    const Container area{client};

    MakeRule(area, "Line1", -180, 0, 5760, 1);

    m_tabs = new TabControl(Px(TabRowTwips), Px(PageTopTwips), client);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    m_tabs->setGeometry(TwipsRect(60, 120, 5535, 8355));
    m_tabs->setFont(DialogFont());

    m_connectionStatus = MakeStatusLine(area, "Text2", " Comm1 : Disconnected", 60, 8520, 2295, 330);
    m_lostLineMark = m_connectionStatus->addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                                   QLineEdit::TrailingPosition);
    m_lostLineMark->setObjectName(QStringLiteral("LostLineMark"));
    m_lostLineMark->setVisible(false);
    m_lineStatus = MakeStatusLine(area, "Text3", " Setting Comm1  : 1200,N,8,1  ", 2400, 8520, 3195, 330);
    // Before the pages listen: the progress is gone before a page tells the outcome.
    ShowSequenceProgress(*m_controller, m_lineStatus);

    auto addPage = [this](TabPage *page, const char *caption) {
        const int index = m_tabs->addTab(page, QString::fromLatin1(caption));
        page->setObjectName(QStringLiteral("SSTab1 page %1").arg(index));
        m_tabs->tabBar()->setTabTextColor(index, Colours::Blue);
    };
    addPage(m_commands = new CommandsPage(*m_controller, m_tabs), "Commands");
    addPage(m_driving = new DrivingPage(*m_controller, m_tabs), "Driving");
    addPage(m_setting = new SettingPage(*m_controller, m_tabs), "Setting");
    addPage(m_rs232 = new Rs232Page(*m_controller, m_tabs), "RS232");
    m_tabs->setCurrentIndex(0);
}

void Form1::BuildMenus()
{
    // Access keys only, no shortcut keys.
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
    m_lineMenu = new LineMenu(*m_controller, menuBar(), this);
    m_modemStatus = new ModemStatusView(*m_controller, menuBar());
    menuBar()->setCornerWidget(m_modemStatus, Qt::TopRightCorner);
    QMenu *helpMenu = addMenu("Help", "&Help");
    m_aboutItem = addItem(helpMenu, "About", "&About");

    // The window first shows its client area at the first size below the menu bar,
    // which is also the smallest it can be made.
    const int menuHeight = menuBar()->sizeHint().height();
    setMinimumSize(ClientArea.width(), ClientArea.height() + menuHeight);
    setGeometry(ClientArea.x(), ClientArea.y() - menuHeight, ClientArea.width(),
                ClientArea.height() + menuHeight);
}

void Form1::SetFocusOrder()
{
    // The Tab key visits the controls in this order, across the pages.
    const QList<QWidget *> focusOrder{m_tabs,
                                      m_rs232->BaudField(),
                                      m_rs232->PortField(),
                                      m_rs232->FormatField(),
                                      m_rs232->StopBitsField(),
                                      m_rs232->HandshakingField(),
                                      m_driving->BackButton(),
                                      m_driving->StopButton(),
                                      m_driving->LeftButton(),
                                      m_driving->RightButton(),
                                      m_driving->ForwardButton(),
                                      m_connectionStatus,
                                      m_lineStatus,
                                      m_commands->CommandEntry(),
                                      m_commands->Log(),
                                      m_setting->LampBeepBox(),
                                      m_setting->ModalityBeepBox(),
                                      m_setting->CrashBeepBox(),
                                      m_driving->SpeedSlider(),
                                      m_setting->ApplyButton(),
                                      m_rs232->DelayField(),
                                      m_setting->ExplorerBox(),
                                      m_setting->NumberFieldWidget(NumberField::AlarmHours),
                                      m_setting->NumberFieldWidget(NumberField::AlarmMinutes),
                                      m_setting->AlarmOnBox(),
                                      m_setting->NumberFieldWidget(NumberField::Hours),
                                      m_setting->NumberFieldWidget(NumberField::Minutes),
                                      m_setting->NumberFieldWidget(NumberField::Seconds),
                                      m_setting->NumberFieldWidget(NumberField::Day),
                                      m_setting->NumberFieldWidget(NumberField::Month),
                                      m_setting->NumberFieldWidget(NumberField::Year),
                                      m_driving->Picture(),
                                      m_setting->NowButton()};
    for (qsizetype i = 1; i < focusOrder.size(); ++i)
        setTabOrder(focusOrder[i - 1], focusOrder[i]);
}

void Form1::WireReactions()
{
    connect(m_tabs, &QTabWidget::currentChanged, m_tabs, &TabControl::TabSelectReaction);
    connect(m_controller, &BoardController::LineStateChanged, this, &Form1::LineStateReaction);
    connect(m_controller, &BoardController::SequenceFinished, this, &Form1::ReportConnectionFailure);
    connect(m_controller, &BoardController::SequenceFinished, this, [this] {
        if (!m_closeWhenStopped)
            return;
        m_closeWhenStopped = false;
        // At once, the sequence being over: a close that came with the program's
        // quitting (Ctrl+C in the terminal) may see no further turn of the loop.
        close();
    });
    connect(m_rs232, &Rs232Page::LineChoiceChanged, this,
            [this](const QString &port, const QString &settings) {
                m_lineStatus->setText(LineSettingsStatusText(port, settings));
            });

    connect(m_exitItem, &QAction::triggered, this, &QWidget::close);
    connect(m_connectItem, &QAction::triggered, this, [this] { ConnectReaction(); });
    connect(m_disconnectItem, &QAction::triggered, this, [this] { DisconnectReaction(); });
    connect(m_clearItem, &QAction::triggered, m_commands, &CommandsPage::ClearLogReaction);
    connect(m_aboutItem, &QAction::triggered, this, [] { ShowAboutBox(); });
}

bool Form1::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    // Coming to this window puts the caret in the command entry, when its page shows;
    // on another page the focus stays where the operator left it.
    if (event->type() == QEvent::WindowActivate && m_commands && m_commands->CommandEntry()->isVisible())
        m_commands->CommandEntry()->setFocus(Qt::ActiveWindowFocusReason);
    return handled;
}

void Form1::closeEvent(QCloseEvent *event)
{
    // A sequence waits between its frames on this thread's event loop: it is
    // stopped there, and the close completes once it has returned.
    if (m_controller->Running()) {
        m_closeWhenStopped = true;
        m_controller->Stop(Ending::StoppedUntold);
        event->ignore();
        return;
    }
    SaveWindowPlace(*this);
    SaveSettings();
    event->accept();
}
