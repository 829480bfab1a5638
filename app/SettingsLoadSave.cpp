// Start-up load and closing save of the settings file.
#include "app/Form1.h"
#include "app/InfoBox.h"
#include "app/SignalClose.h"
#include "device/BoardController.h"
#include "settings/SettingsFile.h"

#include <cstdio>

void Form1::LoadSettings()
{
    // The start-up state is built directly: no field reaction runs while the
    // fields take their values.
    QString why;
    m_rs232->LoadChoice(ReadSettingsFile(QString::fromLatin1(SettingsFileName), &why));
    m_commands->ClearLogReaction();
    m_setting->ClearForStartUp();
    // A file that is there but cannot be read is said once the window shows, so
    // that the defaults it starts with are no surprise.
    if (!why.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this, why] {
                if (!ClosingOnSignal())
                    InfoBox(this, QStringLiteral("Could not read the settings (%1)").arg(why),
                            QString::fromLatin1(FailureTitle));
            },
            Qt::QueuedConnection);
    }
}

void Form1::SaveSettings()
{
    QString why;
    const bool saved
        = WriteSettingsFile(QString::fromLatin1(SettingsFileName), m_rs232->ChoiceToSave(), &why);
    m_controller->Release();
    if (saved)
        return;
    // Said once, at close, instead of losing the settings without a word. A close
    // that a signal asked for has no one to click a box: the words go to standard
    // error and the program goes on ending.
    const QString text = QStringLiteral("Could not save the settings (%1)").arg(why);
    if (ClosingOnSignal()) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
        return;
    }
    InfoBox(this, text, QString::fromLatin1(FailureTitle));
}
