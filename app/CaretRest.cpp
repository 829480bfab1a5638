/*
 * Stops the caret's blinking after a spell without input and restores it on the next key, click,
 * wheel turn or focus gain. An application-wide event filter restarts a single-shot timer on such
 * input; when the timer runs out, the flash time becomes 0, which Qt takes as no blinking.
 */
#include "app/CaretRest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>
#include <QTimer>

namespace {

class CaretRest : public QObject {
public:
    CaretRest(std::chrono::milliseconds after, QObject *parent)
        : QObject(parent),
          m_blinkMs(QGuiApplication::styleHints()->cursorFlashTime())
    {
        m_rest.setSingleShot(true);
        m_rest.setInterval(after);
        connect(&m_rest, &QTimer::timeout, this,
                [] { QGuiApplication::styleHints()->setCursorFlashTime(0); });
        m_rest.start();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::Wheel:
            case QEvent::FocusIn:
                if (QGuiApplication::styleHints()->cursorFlashTime() != m_blinkMs)
                    QGuiApplication::styleHints()->setCursorFlashTime(m_blinkMs);
                // Starting a running timer begins its interval again, so it expires only after an
                // unbroken quiet spell.
                m_rest.start();
                break;
            default: break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // Read at construction, before the timer can zero the setting.
    const int m_blinkMs;
    QTimer m_rest;
};

}  // namespace

void RestCaretWhenIdle(std::chrono::milliseconds after)
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new CaretRest(after, app));
}
