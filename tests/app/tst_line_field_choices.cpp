/*
 * Checks the pick lists of the line setting fields: the values on offer, that filling a list
 * disturbs neither the text nor its listeners, and that picking and typing both reach a listener
 * with the right text. The tests build a Field, fill it through OfferChoices or
 * OfferLineFieldChoices, act on it with simulated keys and compare the combo's text with the log
 * kept in seen. The log is cleared just before the action under test, so that it holds only what
 * that action caused.
 */
#include "app/LineFieldChoices.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// A line field as the window builds it, wired to a reaction that notes the text
// it sees each time it runs.
struct Field {
    QComboBox combo;
    QStringList seen;
    explicit Field(const QString &text)
    {
        combo.setEditable(true);
        // Without NoInsert, Return in the edit line would add typed text to the list, and Items()
        // would no longer equal the offered choices.
        combo.setInsertPolicy(QComboBox::NoInsert);
        combo.setEditText(text);
        // Two signals feed one log because a pick of the value already shown changes no text and
        // so reaches only textActivated. Both are connected after setEditText, which keeps the
        // starting text out of the log. The lambdas hold this, so a Field must stay where it was
        // built.
        QObject::connect(&combo, &QComboBox::editTextChanged, [this] { seen.append(combo.currentText()); });
        QObject::connect(&combo, &QComboBox::textActivated, [this] { seen.append(combo.currentText()); });
        combo.show();
        combo.setFocus();
    }
    QStringList Items() const
    {
        QStringList list;
        for (int i = 0; i < combo.count(); ++i)
            list.append(combo.itemText(i));
        return list;
    }
    void Pick(const QString &item)
    {
        combo.showPopup();
        QAbstractItemView *view = combo.view();
        // findText returns -1 for an item that is not listed; the index is then invalid and Return
        // has nothing to pick.
        view->setCurrentIndex(combo.model()->index(combo.findText(item), 0));
        QTest::keyClick(view, Qt::Key_Return);
    }
};

}  // namespace

class TestLineFieldChoices : public QObject {
    Q_OBJECT
private slots:
    void ListsTheValuesALineCanTake();
    void OfferingKeepsTheTextAndRunsNoReaction_data();
    void OfferingKeepsTheTextAndRunsNoReaction();
    void APickRunsTheReactionWithThePickedText_data();
    void APickRunsTheReactionWithThePickedText();
    void TypingStaysFreeText();
};

void TestLineFieldChoices::ListsTheValuesALineCanTake()
{
    const QStringList bauds = BaudChoices();
    QCOMPARE(bauds.front(), "110");
    for (const char *standard :
         {"300", "1200", "2400", "9600", "19200", "38400", "57600", "115200", "230400"})
        QVERIFY2(bauds.contains(QLatin1String(standard)), standard);
    // The list starts at 110, so the lower rates 50 and 75 must be absent.
    QVERIFY(!bauds.contains("50") && !bauds.contains("75"));
    QCOMPARE(HandshakingChoices(), QStringList({"None", "Even", "Odd", "Mark", "Space"}));
    QCOMPARE(FormatChoices(), QStringList({"5", "6", "7", "8"}));
    QCOMPARE(StopBitChoices(), QStringList({"1", "1.5", "2"}));
    QCOMPARE(PortChoices(), QStringList({"Comm1", "Comm2", "Comm3", "Comm4"}));
}

void TestLineFieldChoices::OfferingKeepsTheTextAndRunsNoReaction_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a listed value") << "1200";
    QTest::newRow("free text") << "12 00x";
    QTest::newRow("empty") << "";
    QTest::newRow("listed value in another case") << "none";
}

void TestLineFieldChoices::OfferingKeepsTheTextAndRunsNoReaction()
{
    QFETCH(QString, text);
    Field field(text);
    Field port("Comm1"), handshaking("None"), format("8"), stop("1");
    // The arguments go port, baud rate, handshaking, format, stop bits; the row's text sits in the
    // baud rate field.
    OfferLineFieldChoices(&port.combo, &field.combo, &handshaking.combo, &format.combo, &stop.combo);
    QCOMPARE(field.combo.currentText(), text);
    QCOMPARE(field.Items(), BaudChoices());
    QCOMPARE(port.Items(), PortChoices());
    QCOMPARE(stop.Items(), StopBitChoices());
    for (const Field *f : {&field, &port, &handshaking, &format, &stop})
        QVERIFY(f->seen.isEmpty());
}

void TestLineFieldChoices::APickRunsTheReactionWithThePickedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("picked");
    QTest::newRow("another value") << ""
                                   << "9600";
    // Backspace turns 1200 into 120, so the pick has to bring back the lost digit.
    QTest::newRow("the listed value after editing it") << "\b"
                                                       << "1200";
    QTest::newRow("the value already shown") << ""
                                             << "1200";
}

void TestLineFieldChoices::APickRunsTheReactionWithThePickedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, picked);
    Field field("1200");
    OfferChoices(&field.combo, BaudChoices());
    // The cursor must stand behind the last digit, or Backspace would remove another character or
    // none.
    QTest::keyClick(field.combo.lineEdit(), Qt::Key_End);
    for (const QChar c : typed)
        QTest::keyClick(field.combo.lineEdit(), c == u'\b' ? Qt::Key_Backspace : Qt::Key(c.unicode()));
    field.seen.clear();

    field.Pick(picked);
    QCOMPARE(field.combo.currentText(), picked);
    QVERIFY(!field.seen.isEmpty());
    // A half-edited or empty text seen on the way to the picked value would fail here.
    for (const QString &text : field.seen)
        QCOMPARE(text, picked);
}

void TestLineFieldChoices::TypingStaysFreeText()
{
    Field field("");
    OfferChoices(&field.combo, HandshakingChoices());
    // No completion: each key gives exactly the typed text, case and all.
    QTest::keyClicks(field.combo.lineEdit(), "no");
    QCOMPARE(field.seen, QStringList({"n", "no"}));
    QCOMPARE(field.combo.currentText(), "no");

    // Enter on a text that matches an item is no pick.
    field.combo.setEditText("None");
    // setEditText has just logged "None" itself; clearing leaves only what Return causes.
    field.seen.clear();
    QTest::keyClick(field.combo.lineEdit(), Qt::Key_Return);
    QCOMPARE(field.combo.currentText(), "None");
    QCOMPARE(field.seen, QStringList());
}

QTEST_MAIN(TestLineFieldChoices)
#include "tst_line_field_choices.moc"
