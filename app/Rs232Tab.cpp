// The "RS232" tab's reactions: the port and line fields and the Delay Time field.
// Every step's failure is ignored here: a half-typed text is refused by the
// component and the next edit tries again.
#include "app/FieldMark.h"
#include "app/Form1.h"
#include "app/LineWatch.h"
#include "device/NumberConversion.h"
#include "device/Pacing.h"
#include "serial/Latin1.h"
#include "serial/LineSettings.h"
#include "serial/LineSettingsText.h"
#include "serial/PortProbe.h"

#include <QComboBox>
#include <QLineEdit>

#include <array>

QString Form1::ComposeLineSettings() const
{
    return LineSettingsString(m_baudField->currentText(), m_handshakingField->currentText(),
                              m_formatField->currentText(), m_stopBitsField->currentText());
}

void Form1::MarkLineFields()
{
    const auto problems = ExplainLineElements(
        Latin1Bytes(m_baudField->currentText()), Latin1Bytes(m_handshakingField->currentText().left(1)),
        Latin1Bytes(m_formatField->currentText()), Latin1Bytes(m_stopBitsField->currentText()));
    const std::array<QWidget *, LineElementCount> fields{m_baudField, m_handshakingField, m_formatField,
                                                         m_stopBitsField};
    for (size_t i = 0; i < fields.size(); ++i)
        MarkField(fields[i], QString::fromStdString(problems[i]));
}

void Form1::LineFieldReaction()
{
    (void)m_line.SetPortOpen(false);
    m_watch->Stop();
    m_connectionStatus->setText(DisconnectedStatusText());
    m_connectionStatus->setToolTip(QString());
    const QString settings = ComposeLineSettings();
    // A text the line cannot take leaves the old settings in force inside the
    // component; the line then stays closed until the fields say something it can.
    m_lineSettingsRefused = m_line.SetSettings(Latin1Bytes(settings)) != SerialCode::Ok;
    MarkLineFields();
    m_lineStatus->setText(LineSettingsStatusText(m_portField->currentText(), settings));
    UpdateDelayFieldTooltip();
}

void Form1::PortFieldReaction()
{
    (void)m_line.SetPortOpen(false);
    m_watch->Stop();
    m_connectionStatus->setToolTip(QString());
    m_connectionStatus->setText(DisconnectedStatusText());
    if (const int port = PortNumberForText(m_portField->currentText()))
        (void)m_line.SetCommPort(std::int16_t(port));
    m_lineStatus->setText(LineSettingsStatusText(m_portField->currentText(), ComposeLineSettings()));
    UpdatePortFieldTooltip();
}

void Form1::DelayFieldReaction()
{
    // A text that converts becomes the factor; one that does not leaves it as it
    // was. The field is never rewritten.
    if (const auto factor = ConvertToInt32(Latin1Bytes(m_delayField->text())))
        m_delayFactor = *factor;
    UpdateDelayFieldTooltip();
}

void Form1::UpdateDelayFieldTooltip()
{
    const int baud = m_line.BaudRate();
    const PauseLength pause = PauseLengthFor(m_delayFactor, baud);
    const auto ms = std::chrono::round<std::chrono::milliseconds>(pause.length).count();
    QString text = QStringLiteral("One pause after a command lasts %1 ms at %2 baud (factor %3)")
                       .arg(ms)
                       .arg(baud)
                       .arg(m_delayFactor);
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
        case PortState::OpenHere: return text + QStringLiteral(", open in this console");
        default: return text + QStringLiteral("; it cannot be opened now: ") + probe.reason + remark;
    }
}

}  // namespace

void Form1::UpdatePortFieldTooltip()
{
    // Looked up again each time the tooltip is shown, without opening anything.
    const QString text = m_portField->currentText();
    const int named = PortNumberForText(text);
    const int port = named ? named : m_line.CommPort();
    const QString reach = PortReachText(ProbePort(port));
    if (named)
        m_portField->setToolTip(QStringLiteral("%1 reaches %2").arg(text, reach));
    else
        m_portField->setToolTip(QStringLiteral("\"%1\" is not a port name (Comm1 to Comm4); "
                                               "the line stays on port %2, which reaches %3")
                                    .arg(text)
                                    .arg(port)
                                    .arg(reach));
}
