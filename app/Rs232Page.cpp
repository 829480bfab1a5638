#include "app/Rs232Page.h"

#include "app/FieldMark.h"
#include "app/LineFieldChoices.h"
#include "app/PortField.h"
#include "device/BoardController.h"
#include "device/NumberConversion.h"
#include "serial/Latin1.h"
#include "serial/LineSettings.h"
#include "serial/LineSettingsText.h"
#include "serial/PortLook.h"
#include "serial/PortMap.h"
#include "serial/PortProbe.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolTip>

#include <array>

Rs232Page::Rs232Page(BoardController &controller, QWidget *parent) : TabPage(controller, parent)
{
    const Container frame3{MakeFrame(Area(), "Frame3", "USART Setting", 120, 480, 5310, 2895)};
    MakeLabel(frame3, "Label1(0)", "Port           : ", 840, 540, 1320, 330);
    // Its list names what each port reaches.
    m_portField = Make<::PortField>(frame3, "Combo2", 2340, 480, 1590, 315);
    SetUpCombo(m_portField, "Comm1");
    MakeLabel(frame3, "Label1(4)", "Boud-Rate        :", 840, 1020, 1515, 330);
    m_baudField = MakeCombo(frame3, "Combo1", "1200", 2340, 960, 1590, 315);
    MakeLabel(frame3, "Label1(3)", "HandShaking :", 840, 1500, 1410, 330);
    m_handshakingField = MakeCombo(frame3, "Combo5", "None", 2340, 1440, 1590, 315);
    MakeLabel(frame3, "Label1(2)", "Format         :", 840, 1980, 1365, 330);
    m_formatField = MakeCombo(frame3, "Combo3", "8", 2340, 1920, 1590, 315);
    MakeLabel(frame3, "Label1(1)", "Stop Bit        :", 840, 2460, 1365, 330);
    m_stopBitsField = MakeCombo(frame3, "Combo4", "1", 2340, 2400, 1590, 315);

    const Container frame6{MakeFrame(Area(), "Frame6", "Delay", 120, 3540, 5295, 1155)};
    MakeLabel(frame6, "Label1(5)", "Delay Time :", 120, 480, 1155, 330);
    m_delayField = MakeTextField(frame6, "Text4", 1260, 420, 795, 375);

    m_portField->installEventFilter(this);
    OfferLineFieldChoices(m_portField, m_baudField, m_handshakingField, m_formatField, m_stopBitsField);
    TakeFieldTexts();
    // A text change and a pick from the list both run the field's reaction.
    connect(m_portField, &QComboBox::editTextChanged, this, [this] { PortFieldReaction(); });
    connect(m_portField, &QComboBox::textActivated, this, [this] { PortFieldReaction(); });
    for (QComboBox *lineField : {m_baudField, m_formatField, m_stopBitsField, m_handshakingField}) {
        connect(lineField, &QComboBox::editTextChanged, this, [this] { LineFieldReaction(); });
        connect(lineField, &QComboBox::textActivated, this, [this] { LineFieldReaction(); });
    }
    connect(m_delayField, &QLineEdit::textChanged, this, [this] { DelayFieldReaction(); });
}

namespace {

// Keeps `now` as the texts in force when it differs from them: whether a field's
// reaction has anything to do.
template <typename Texts> bool TakeIfChanged(Texts &inForce, const Texts &now)
{
    if (now == inForce)
        return false;
    inForce = now;
    return true;
}

}  // namespace

QString Rs232Page::PortText() const
{
    return m_portField->currentText();
}

QString Rs232Page::ComposeLineSettings() const
{
    return LineSettingsString(m_baudField->currentText(), m_handshakingField->currentText(),
                              m_formatField->currentText(), m_stopBitsField->currentText());
}

std::array<QString, LineRecordCount> Rs232Page::LineTexts() const
{
    return {m_baudField->currentText(), m_handshakingField->currentText(), m_formatField->currentText(),
            m_stopBitsField->currentText()};
}

void Rs232Page::TakeFieldTexts()
{
    m_portTextInForce = PortText();
    m_lineTextsInForce = LineTexts();
}

void Rs232Page::MarkLineFields()
{
    const auto problems = ExplainLineElements(
        Latin1Bytes(m_baudField->currentText()), Latin1Bytes(m_handshakingField->currentText().left(1)),
        Latin1Bytes(m_formatField->currentText()), Latin1Bytes(m_stopBitsField->currentText()));
    const std::array<QWidget *, LineElementCount> fields{m_baudField, m_handshakingField, m_formatField,
                                                         m_stopBitsField};
    for (size_t i = 0; i < fields.size(); ++i)
        MarkField(fields[i], QString::fromStdString(problems[i]));
}

void Rs232Page::LineFieldReaction()
{
    if (!TakeIfChanged(m_lineTextsInForce, LineTexts()))
        return;
    // The line settings come from all four fields as they stand, never from the
    // edited one alone.
    const QString settings = ComposeLineSettings();
    m_controller.ChooseLineSettings(Latin1Bytes(settings));
    MarkLineFields();
    emit LineChoiceChanged(PortText(), settings);
    UpdateDelayFieldTooltip();
}

void Rs232Page::PortFieldReaction()
{
    if (!TakeIfChanged(m_portTextInForce, PortText()))
        return;
    m_controller.ChoosePort(PortText());
    emit LineChoiceChanged(PortText(), ComposeLineSettings());
    UpdatePortFieldTooltip();
}

void Rs232Page::TakeDelayText()
{
    if (const auto factor = ConvertToInt32(Latin1Bytes(m_delayField->text())))
        m_controller.SetDelayFactor(*factor);
}

void Rs232Page::DelayFieldReaction()
{
    // The field is never rewritten.
    TakeDelayText();
    UpdateDelayFieldTooltip();
}

void Rs232Page::UpdateDelayFieldTooltip()
{
    const int baud = m_controller.BaudRate();
    const PauseLength pause = m_controller.PauseNow();
    const auto ms = std::chrono::round<std::chrono::milliseconds>(pause.length).count();
    QString text = QStringLiteral("One pause after a command lasts %1 ms at %2 baud (factor %3)")
                       .arg(ms)
                       .arg(baud)
                       .arg(m_controller.DelayFactor());
    if (pause.capped)
        text += QStringLiteral("; the factor asks for more, but a pause is capped at %1 s")
                    .arg(std::chrono::seconds(PauseCeiling).count());
    m_delayField->setToolTip(text);
}

namespace {

// Where a port leads and whether it can be opened now, for the port field's tooltip.
QString PortReachText(const PortProbe &probe)
{
    if (probe.state == PortState::NoDevice)
        return probe.reason.isEmpty() ? QStringLiteral("no device") : probe.reason;
    QString text = probe.device;
    if (!probe.route.isEmpty())
        text += QStringLiteral(" (") + probe.route + QLatin1Char(')');
    const QString remark = probe.remark.isEmpty() ? QString() : QStringLiteral("; ") + probe.remark;
    switch (probe.state) {
        case PortState::Available: return text + remark;
        case PortState::OpenHere: return text + QStringLiteral(", open here");
        default: return text + QStringLiteral("; it cannot be opened now: ") + probe.reason + remark;
    }
}

}  // namespace

int Rs232Page::TooltipPort() const
{
    const int named = PortNumberForText(PortText());
    return named ? named : m_controller.Port();
}

void Rs232Page::SetPortFieldTooltip(const QString &reach)
{
    const QString text = PortText();
    if (PortNumberForText(text))
        m_portField->setToolTip(QStringLiteral("%1 reaches %2").arg(text, reach));
    else
        m_portField->setToolTip(QStringLiteral("\"%1\" is not a port name (Comm1 to Comm4); "
                                               "the line stays on port %2, which reaches %3")
                                    .arg(text)
                                    .arg(TooltipPort())
                                    .arg(reach));
}

void Rs232Page::UpdatePortFieldTooltip(ServerLook look)
{
    // Looked up again each time the tooltip is shown, without opening anything. The
    // console's own open line is described, never probed: a server that hands its
    // line to the newest client would drop the session for the probe.
    const int port = TooltipPort();
    if (m_controller.IsOpen() && port == m_controller.Port()) {
        SetPortFieldTooltip(PortReachText(DescribeOpenPort(port)));
        return;
    }
    // A device is looked at here and now; a server is asked off this thread (its
    // name's look-up and its answer may take seconds), the tooltip telling so meanwhile.
    if (!ReachPort(port).network) {
        SetPortFieldTooltip(PortReachText(ProbePort(port)));
        return;
    }
    const PortProbe known = DescribeOpenPort(port);  // the address, from the port map alone
    if (look == ServerLook::Later) {
        SetPortFieldTooltip(QStringLiteral("%1 (%2)").arg(known.device, known.route));
        return;
    }
    SetPortFieldTooltip(QStringLiteral("%1 (%2); looking\u2026").arg(known.device, known.route));
    if (!m_portLook) {
        m_portLook = new PortLook(this);
        connect(m_portLook, &PortLook::Answered, this,
                [this](const PortProbe &probe) { TakePortLook(probe); });
    }
    m_portLook->Start(port);
}

void Rs232Page::TakePortLook(const PortProbe &probe)
{
    // An answer about a port the field has left behind is not told; a look of the
    // line's port that crossed its open tells it open.
    if (probe.port != TooltipPort())
        return;
    const bool open = m_controller.IsOpen() && probe.port == m_controller.Port();
    SetPortFieldTooltip(PortReachText(open ? DescribeOpenPort(probe.port) : probe));
    if (QToolTip::isVisible() && m_portField->underMouse())
        QToolTip::showText(QCursor::pos(), m_portField->toolTip(), m_portField);
}

bool Rs232Page::eventFilter(QObject *watched, QEvent *event)
{
    // The port field's tooltip says what the port reaches as it is now.
    if (watched == m_portField && event->type() == QEvent::ToolTip)
        UpdatePortFieldTooltip();
    return TabPage::eventFilter(watched, event);
}

void Rs232Page::LoadChoice(const StoredSettings &stored)
{
    const std::array<QComboBox *, LineRecordCount> lineFields{m_baudField, m_handshakingField, m_formatField,
                                                              m_stopBitsField};
    const QSignalBlocker blockPort(m_portField);
    const QSignalBlocker blockBaud(m_baudField);
    const QSignalBlocker blockHandshaking(m_handshakingField);
    const QSignalBlocker blockFormat(m_formatField);
    const QSignalBlocker blockStopBits(m_stopBitsField);
    const QSignalBlocker blockDelay(m_delayField);

    if (stored.port)
        m_controller.ChoosePort(*stored.port);
    const QString portText = PortTextForNumber(m_controller.Port());
    if (!portText.isEmpty())
        m_portField->setEditText(portText);
    for (size_t i = 0; i < lineFields.size(); ++i) {
        if (stored.line[i])
            lineFields[i]->setEditText(*stored.line[i]);
    }

    // A factor of 0, or none at all, would mean no pause: the default is 1.
    const std::int32_t factor = stored.factor.value_or(0);
    m_controller.SetDelayFactor(factor == 0 ? 1 : factor);
    m_delayField->setText(QString::number(m_controller.DelayFactor()));

    TakeFieldTexts();
    // Closes the line (also when no port was stored) and tells it closed.
    const QString settings = ComposeLineSettings();
    m_controller.ChooseLineSettings(Latin1Bytes(settings));
    MarkLineFields();
    emit LineChoiceChanged(PortText(), settings);
    // A server is asked once the tooltip is shown: start-up looks up no name.
    UpdatePortFieldTooltip(ServerLook::Later);
    UpdateDelayFieldTooltip();
}

SettingsToSave Rs232Page::ChoiceToSave()
{
    TakeDelayText();
    SettingsToSave values;
    values.port = std::int16_t(m_controller.Port());
    values.line = {m_baudField->currentText(), m_handshakingField->currentText(),
                   m_formatField->currentText(), m_stopBitsField->currentText()};
    values.factor = m_controller.DelayFactor();
    return values;
}
