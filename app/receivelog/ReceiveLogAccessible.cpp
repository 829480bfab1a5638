/*
 * Lets assistive technology read and select the log's text through Qt's accessibility interfaces.
 * Qt calls the factory at the bottom, which wraps a log in an adapter that keeps no text or
 * selection of its own and puts its queries to the widget. Offsets mean the same on both sides, as
 * a Latin-1 byte becomes exactly one character; they differ in width, int here and 64 bits in the
 * log.
 */
#include "app/receivelog/ReceiveLogAccessible.h"

#include "app/receivelog/ReceiveLog.h"

#include <QAccessibleWidget>

#include <climits>

namespace {

int clampToInt(qint64 value)
{
    // Offsets past the int range saturate rather than wrap negative: 3000000000 comes back as
    // 2147483647.
    return int(std::min<qint64>(value, INT_MAX));
}

class ReceiveLogAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReceiveLogAccessible(ReceiveLog *log) : QAccessibleWidget(log, QAccessible::EditableText) { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the text interface is the second base, so its address differs from
        // that of this, and the caller gets a bare void pointer.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::fromLatin1(Log()->Text());
        return QAccessibleWidget::text(t);
    }

    // QAccessibleTextInterface
    void selection(int index, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (index == 0 && Log()->HasSelection()) {
            *startOffset = clampToInt(Log()->SelectionStart());
            *endOffset = clampToInt(Log()->SelectionEnd());
        }
    }
    int selectionCount() const override { return Log()->HasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        Log()->SetSelection(startOffset, endOffset);
    }
    // Collapses the selection onto its end, the offset cursorPosition() reports, so the cursor
    // stays put.
    void removeSelection(int) override { Log()->SetSelection(Log()->SelectionEnd(), Log()->SelectionEnd()); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        Log()->SetSelection(startOffset, endOffset);
    }
    int cursorPosition() const override { return clampToInt(Log()->SelectionEnd()); }
    void setCursorPosition(int position) override { Log()->SetSelection(position, position); }
    QString text(int startOffset, int endOffset) const override
    {
        return QString::fromLatin1(Log()->TextRange(startOffset, endOffset));
    }
    int characterCount() const override { return clampToInt(Log()->Size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &point) const override
    {
        // Qt gives the point in screen coordinates, while OffsetAt wants it relative to the
        // viewport.
        return clampToInt(Log()->OffsetAt(Log()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int, int) override { }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = offset;
        *endOffset = offset + 1;
        return {};
    }

private:
    ReceiveLog *Log() const { return static_cast<ReceiveLog *>(widget()); }
};

}  // namespace

QAccessibleInterface *receiveLogAccessibleFactory(const QString &className, QObject *object)
{
    // The static_cast below rests on this test; null tells Qt that this factory has nothing for
    // the object.
    if (className == QLatin1String("ReceiveLog") && object && object->isWidgetType())
        return new ReceiveLogAccessible(static_cast<ReceiveLog *>(object));
    return nullptr;
}
