// Start-up load and closing save of the settings file.
#include "app/Form1.h"
#include "app/InfoBox.h"
#include "app/LineWatch.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/NumberConversion.h"
#include "serial/Latin1.h"
#include "serial/LineSettingsText.h"
#include "settings/SettingsFile.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include <array>

void Form1::LoadSettings()
{
    const StoredSettings stored = ReadSettingsFile(QString::fromLatin1(SettingsFileName));

    // The start-up state is built here directly: no field reaction runs while the
    // fields take their values.
    const std::array<QComboBox *, LineRecordCount> lineFields{m_baudField, m_handshakingField, m_formatField,
                                                              m_stopBitsField};
    const QSignalBlocker blockPort(m_portField);
    const QSignalBlocker blockBaud(m_baudField);
    const QSignalBlocker blockHandshaking(m_handshakingField);
    const QSignalBlocker blockFormat(m_formatField);
    const QSignalBlocker blockStopBits(m_stopBitsField);
    const QSignalBlocker blockDelay(m_delayField);

    (void)m_line.SetPortOpen(false);
    if (stored.port)
        (void)m_line.SetCommPort(*stored.port);
    const QString portText = PortTextForNumber(m_line.CommPort());
    if (!portText.isEmpty())
        m_portField->setEditText(portText);

    for (size_t i = 0; i < lineFields.size(); ++i) {
        if (stored.line[i])
            lineFields[i]->setEditText(*stored.line[i]);
    }

    // A factor of 0, or none at all, would mean no pause: the default is 1.
    m_delayFactor = stored.factor.value_or(0);
    if (m_delayFactor == 0)
        m_delayFactor = 1;
    m_delayField->setText(QString::number(m_delayFactor));

    const QString settings = ComposeLineSettings();
    m_lineSettingsRefused = m_line.SetSettings(Latin1Bytes(settings)) != SerialCode::Ok;
    MarkLineFields();
    m_lineStatus->setText(LineSettingsStatusText(m_portField->currentText(), settings));
    m_connectionStatus->setText(DisconnectedStatusText());
    UpdatePortFieldTooltip();
    UpdateDelayFieldTooltip();

    m_receiveLog->Clear();
    for (QLineEdit *field : {m_dayField, m_monthField, m_yearField, m_hoursField, m_minutesField,
                             m_secondsField, m_alarmHoursField, m_alarmMinutesField}) {
        const QSignalBlocker block(field);
        field->clear();
    }
    m_applyButton->setEnabled(false);
}

void Form1::SaveSettings()
{
    if (const auto factor = ConvertToInt32(Latin1Bytes(m_delayField->text())))
        m_delayFactor = *factor;
    SettingsToSave values;
    values.port = m_line.CommPort();
    values.line = {m_baudField->currentText(), m_handshakingField->currentText(),
                   m_formatField->currentText(), m_stopBitsField->currentText()};
    values.factor = m_delayFactor;
    QString why;
    const bool saved = WriteSettingsFile(QString::fromLatin1(SettingsFileName), values, &why);
    (void)m_line.SetPortOpen(false);
    m_watch->Stop();
    // Said once, at close, instead of losing the settings without a word.
    if (!saved)
        InfoBox(this, QStringLiteral("Could not save the settings (%1)").arg(why),
                QString::fromLatin1(FailureTitle));
}
