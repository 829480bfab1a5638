#pragma once

#include "app/TabPage.h"
#include "settings/SettingsFile.h"

#include <QString>

#include <array>

class PortLook;
struct PortProbe;
class QComboBox;
class QLineEdit;

// The "RS232" tab: the port, its line settings and the Delay Time factor. Every
// edit that changes the text of the port or a line field closes the line and hands
// the new choice to the controller; the factor goes to it as typed, whenever the
// text converts.
class Rs232Page : public TabPage {
    Q_OBJECT
public:
    explicit Rs232Page(BoardController &controller, QWidget *parent = nullptr);

    // Each acts only on a text other than the one it last took: the fields also
    // tell of activations and texts set again that change nothing.
    void PortFieldReaction();
    void LineFieldReaction();
    void DelayFieldReaction();
    // "baud,parity,data,stop" from the four line fields as they stand.
    QString ComposeLineSettings() const;
    QString PortText() const;

    // The start-up load: the fields and the controller from the file's values, with
    // no field reaction run on the way. The line stays closed.
    void LoadChoice(const StoredSettings &stored);
    // What the closing save writes: the Delay Time text is converted once more.
    SettingsToSave ChoiceToSave();

    QComboBox *PortField() const { return m_portField; }
    QComboBox *BaudField() const { return m_baudField; }
    QComboBox *HandshakingField() const { return m_handshakingField; }
    QComboBox *FormatField() const { return m_formatField; }
    QComboBox *StopBitsField() const { return m_stopBitsField; }
    QLineEdit *DelayField() const { return m_delayField; }

signals:
    // The port or the line settings changed: the settings status line tells them.
    void LineChoiceChanged(const QString &portText, const QString &lineSettings);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;  // the port field's tooltip

private:
    // The four line fields' texts, in the order of the line settings.
    std::array<QString, LineRecordCount> LineTexts() const;
    // The texts now in the fields become the ones in force.
    void TakeFieldTexts();
    // Marks the line fields whose texts the line cannot take.
    void MarkLineFields();
    // The port field's tooltip: what the port reaches, told at once for a device and
    // the open line, after a look off this thread for a network server (Later: only
    // its address, the server asked when the tooltip is shown).
    enum class ServerLook { Now, Later };
    void UpdatePortFieldTooltip(ServerLook look = ServerLook::Now);
    void TakePortLook(const PortProbe &probe);
    // The port the tooltip is about: the one named, else the one in force.
    int TooltipPort() const;
    void SetPortFieldTooltip(const QString &reach);
    // The Delay Time field's tooltip tells how long one pause lasts now.
    void UpdateDelayFieldTooltip();
    // A Delay Time text that converts becomes the factor; one that does not leaves
    // it as it was.
    void TakeDelayText();

    QComboBox *m_portField = nullptr;
    QComboBox *m_baudField = nullptr;
    QComboBox *m_handshakingField = nullptr;
    QComboBox *m_formatField = nullptr;
    QComboBox *m_stopBitsField = nullptr;
    QLineEdit *m_delayField = nullptr;
    // The texts the port and line reactions last acted on.
    QString m_portTextInForce;
    std::array<QString, LineRecordCount> m_lineTextsInForce;
    PortLook *m_portLook = nullptr;  // made at the first look of a network port
};
