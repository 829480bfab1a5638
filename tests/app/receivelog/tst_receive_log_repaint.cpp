#include "app/receivelog/ReceiveLog.h"
#include "tests/app/receivelog/LogBytes.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

namespace {

// Records the paint events a widget gets: how many, and the region of the last.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;
    QRegion region;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            region = static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
};

struct ShownLog {
    ReceiveLog log;
    PaintSpy framePaints{&log};
    PaintSpy viewPaints{log.viewport()};
    PaintSpy barPaints{log.verticalScrollBar()};
    ShownLog()
    {
        log.resize(LogSize);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
    }
    int Paints() const { return framePaints.count + viewPaints.count + barPaints.count; }
    // Lets every paint the log asked for happen: events run until a spell with no
    // paint passes, longer than the log's pace of frames after a quiet spell (and
    // than the gap that makes appends a stream, so the next one is shown at once).
    void Settle()
    {
        constexpr int QuietMs = 60;
        int seen = Paints();
        QElapsedTimer quiet;
        quiet.start();
        for (const QDeadlineTimer bound(10000); !bound.hasExpired();) {
            QTest::qWait(5);
            if (Paints() != seen) {
                seen = Paints();
                quiet.restart();
            } else if (quiet.elapsed() >= QuietMs) {
                QApplication::processEvents();
                if (Paints() == seen)
                    return;
            }
        }
        QFAIL("the log kept painting");
    }
};

}  // namespace

class TestReceiveLogRepaint : public QObject {
    Q_OBJECT
private slots:
    void ScrollBarRepaintsOnlyWhenItsPictureChanges();
    void ScrollBarOnScreenMatchesAFreshPaintAsTheHandleMoves();
    void AppendsBelowTheViewRepaintNothingOfIt();
    void FollowingTheEndRepaintsOnlyTheNewRows();
};

void TestReceiveLogRepaint::ScrollBarRepaintsOnlyWhenItsPictureChanges()
{
    ShownLog shown;
    // Many rows: the handle is at its smallest and sits at the bottom.
    shown.log.Append(NumberedLines(0, 5000));
    shown.Settle();
    PaintSpy bar(shown.log.verticalScrollBar());
    for (int tick = 0; tick < 20; ++tick) {
        shown.log.Append(NumberedLines(5000 + tick, 1));
        shown.Settle();
    }
    QCOMPARE(bar.count, 0);
    QCOMPARE(shown.log.verticalScrollBar()->value(), shown.log.verticalScrollBar()->maximum());

    // Moving the view moves the handle, which is painted.
    shown.log.verticalScrollBar()->setValue(0);
    shown.Settle();
    QVERIFY(bar.count > 0);
}

void TestReceiveLogRepaint::ScrollBarOnScreenMatchesAFreshPaintAsTheHandleMoves()
{
    ShownLog shown;
    QScrollBar *bar = shown.log.verticalScrollBar();
    // A short log: the handle is large, and shrinks and moves with every append.
    for (int tick = 0; tick < 40; ++tick) {
        shown.log.Append(NumberedLines(tick * 3, 3));
        shown.Settle();
    }
    QVERIFY(bar->maximum() > 0);
    // What the screen holds (the window's backing store) against the bar painted
    // from scratch.
    const QPoint at = bar->mapTo(&shown.log, QPoint(0, 0));
    const QImage onScreen = shown.log.screen()
                                ->grabWindow(shown.log.winId(), at.x(), at.y(), bar->width(), bar->height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.size(), fresh.size());
    QVERIFY(onScreen == fresh);
}

void TestReceiveLogRepaint::AppendsBelowTheViewRepaintNothingOfIt()
{
    ShownLog shown;
    shown.log.Append(NumberedLines(0, 300));
    shown.log.verticalScrollBar()->setValue(100);
    shown.Settle();
    const int maximum = shown.log.verticalScrollBar()->maximum();
    PaintSpy view(shown.log.viewport());
    shown.log.Append(NumberedLines(300, 5));
    shown.Settle();
    QCOMPARE(view.count, 0);
    // The scroll bar still tells the truth.
    QCOMPARE(shown.log.verticalScrollBar()->value(), 100);
    QCOMPARE(shown.log.verticalScrollBar()->maximum(), maximum + 5);
}

void TestReceiveLogRepaint::FollowingTheEndRepaintsOnlyTheNewRows()
{
    ShownLog shown;
    shown.log.Append(NumberedLines(0, 300));
    shown.Settle();
    PaintSpy view(shown.log.viewport());
    shown.log.Append(NumberedLines(300, 2));
    shown.Settle();
    QVERIFY(view.count > 0);
    // The open (empty) last row and the two new ones, not the whole view.
    const QRect painted = view.region.boundingRect();
    QVERIFY2(
        painted.height() < shown.log.viewport()->height() / 2,
        qPrintable(
            QStringLiteral("painted %1 of %2 px").arg(painted.height()).arg(shown.log.viewport()->height())));
    QVERIFY(shown.log.IsAtEnd());
}

QTEST_MAIN(TestReceiveLogRepaint)
#include "tst_receive_log_repaint.moc"
