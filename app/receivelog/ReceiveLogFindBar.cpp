/*
 * Lays out a row of search controls and turns clicks, typing and keys into signals; it does no
 * searching itself. Whoever listens reads Needle() and MatchCase() after a signal and reports back
 * through ShowCount() and ShowFound(), which look at the edit's current text to decide what to
 * display.
 */
#include "app/receivelog/ReceiveLogFindBar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

ReceiveLogFindBar::ReceiveLogFindBar(QWidget *parent)
    : QFrame(parent),
      m_edit(new QLineEdit(this)),
      m_previous(new QToolButton(this)),
      m_next(new QToolButton(this)),
      m_matchCase(new QCheckBox(tr("Aa"), this)),
      m_count(new QLabel(this)),
      m_close(new QToolButton(this))
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    m_edit->setPlaceholderText(tr("Find"));
    m_edit->setClearButtonEnabled(true);
    m_previous->setArrowType(Qt::UpArrow);
    m_previous->setToolTip(tr("Previous match (Shift+Enter, Shift+F3)"));
    m_next->setArrowType(Qt::DownArrow);
    m_next->setToolTip(tr("Next match (Enter, F3)"));
    m_matchCase->setToolTip(tr("Match case"));
    m_close->setText(QStringLiteral("×"));
    m_close->setToolTip(tr("Close (Escape)"));
    m_close->setAutoRaise(true);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    row->addWidget(m_edit, 1);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_matchCase);
    row->addWidget(m_count);
    row->addWidget(m_close);
    // Giving the bar focus puts the cursor in the edit, so typing can start at once.
    setFocusProxy(m_edit);

    // clicked carries a checked flag; connected directly to FindRequested it would be taken for
    // the direction, so each lambda passes its own.
    connect(m_previous, &QToolButton::clicked, this, [this] { emit FindRequested(true); });
    connect(m_next, &QToolButton::clicked, this, [this] { emit FindRequested(false); });
    connect(m_close, &QToolButton::clicked, this, &ReceiveLogFindBar::CloseRequested);
    connect(m_edit, &QLineEdit::textChanged, this, &ReceiveLogFindBar::SearchChanged);
    connect(m_matchCase, &QCheckBox::toggled, this, &ReceiveLogFindBar::SearchChanged);
}

// The log holds Latin-1 bytes: a text with any other character matches nothing.
QByteArray ReceiveLogFindBar::Needle() const
{
    const QString text = m_edit->text();
    for (const QChar c : text) {
        // Checked up front because toLatin1() does not keep such characters: "é" becomes the byte
        // E9, while "€" (U+20AC) empties the whole needle. An empty edit gives the same empty
        // result.
        if (c.unicode() > 0xFF)
            return {};
    }
    return text.toLatin1();
}
bool ReceiveLogFindBar::MatchCase() const
{
    return m_matchCase->isChecked();
}

void ReceiveLogFindBar::ShowCount(qint64 count)
{
    // A negative count stands for one not known yet and wins even over an empty edit; zero with
    // text reads "0 matches".
    if (count < 0)
        m_count->setText(tr("…"));
    else if (m_edit->text().isEmpty())
        m_count->clear();
    else
        m_count->setText(count == 1 ? tr("1 match") : tr("%1 matches").arg(count));
}

void ReceiveLogFindBar::ShowFound(bool found)
{
    QPalette palette = m_edit->palette();
    // The normal colour comes from the bar's palette, since the edit's own may still hold the red
    // of an earlier miss. An empty edit is never marked as a miss.
    palette.setColor(QPalette::Base, found || m_edit->text().isEmpty()
                                         ? QWidget::palette().color(QPalette::Base)
                                         : QColor(255, 200, 200));
    m_edit->setPalette(palette);
}

void ReceiveLogFindBar::keyPressEvent(QKeyEvent *event)
{
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F3: emit FindRequested(shift); break;
        case Qt::Key_Escape: emit CloseRequested(); break;
        default: QFrame::keyPressEvent(event);
    }
}
