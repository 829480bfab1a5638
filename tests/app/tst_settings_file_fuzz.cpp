/*
 * Starts the real window on 120 damaged copies of one well-formed settings file and checks that it
 * comes up disconnected, empty and consistent with itself. Each round damages a copy of the good
 * bytes, hands it to a new TestConsole and inspects the form. One random generator runs through
 * the rounds, so the bytes of a round depend on the draws made before it.
 */
#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/Pacing.h"
#include "serial/LineSettingsText.h"
#include "settings/SettingsRecords.h"
#include "tests/support/FormControls.h"
#include "tests/support/TestConsole.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

// Mutated settings files, with a fixed seed so that runs repeat: the real window
// starts on each and reaches its start-up state.
class SettingsFileFuzzTest : public QObject {
    Q_OBJECT
private slots:
    void MutatedFilesStartTheWindow();
};

namespace {

QByteArray GoodFile()
{
    using namespace SettingsRecords;
    return EncodeNumber(2) + *EncodeText("9600") + *EncodeText("Even") + *EncodeText("7") + *EncodeText("2")
           + EncodeInt32(4);
}

QByteArray Mutate(QByteArray bytes, QRandomGenerator &random)
{
    // One to eight edits, each working on the result of the one before: bytes appended after a cut
    // can land inside a record.
    const int edits = 1 + int(random.bounded(8));
    for (int e = 0; e < edits; ++e) {
        switch (random.bounded(5)) {
            case 0:  // flip a byte near the start of a record, where the values are
                if (!bytes.isEmpty()) {
                    const qsizetype at = qsizetype(random.bounded(6)) * 128 + qsizetype(random.bounded(12));
                    // An earlier cut may have made the offset too large: 2 * 128 + 5 = 261 lies
                    // outside a file of 200 bytes.
                    if (at < bytes.size())
                        bytes[at] = char(random.bounded(256));
                }
                break;
            case 1:  // flip any byte
                if (!bytes.isEmpty())
                    bytes[qsizetype(random.bounded(quint32(bytes.size())))] = char(random.bounded(256));
                break;
            case 2:  // cut the file short
                // The + 1 lets the draw reach the full size, which cuts nothing, and keeps the
                // bound above zero for an empty file.
                bytes.truncate(qsizetype(random.bounded(quint32(bytes.size() + 1))));
                break;
            case 3:  // a wild count or type code
                if (bytes.size() >= 4) {
                    // For 768 bytes the bound is 768 / 128 + 1 = 7, so a start of 6 * 128 = 768
                    // can be drawn; the check below drops it.
                    const qsizetype record = qsizetype(random.bounded(quint32(bytes.size() / 128 + 1))) * 128;
                    if (record + 3 < bytes.size()) {
                        bytes[record + qsizetype(random.bounded(4))] = char(0xff);
                    }
                }
                break;
            default:  // extra bytes at the end
                for (int i = 0; i < 40; ++i)
                    bytes.append(char(random.bounded(256)));
                break;
        }
    }
    return bytes;
}

}  // namespace

void SettingsFileFuzzTest::MutatedFilesStartTheWindow()
{
    QRandomGenerator random(20261222);
    const QByteArray good = GoodFile();
    for (int round = 0; round < 120; ++round) {
        const QByteArray file = Mutate(good, random);
        TestConsole console(file);
        Form1 &form = console.Form();
        const QString context
            = QStringLiteral("round %1: %2").arg(round).arg(QString::fromLatin1(file.left(24).toHex()));

        QVERIFY2(!form.MSComm1().PortOpen(), qPrintable(context));
        QVERIFY2(!Ui(form).applyButton->isEnabled(), qPrintable(context));
        QVERIFY2(Ui(form).receiveLog->Text().isEmpty(), qPrintable(context));
        for (QLineEdit *field :
             {Ui(form).dateDay, Ui(form).dateMonth, Ui(form).dateYear, Ui(form).timeHour, Ui(form).timeMinute,
              Ui(form).timeSecond, Ui(form).alarmHour, Ui(form).alarmMinute})
            QVERIFY2(field->text().isEmpty(), qPrintable(context));
        QVERIFY2(form.DelayFactor() != 0, qPrintable(context));
        QCOMPARE(Ui(form).delayField->text(), QString::number(form.DelayFactor()));
        QCOMPARE(Ui(form).connectionStatus->text(), form.DisconnectedStatusText());
        // Which texts survive the damage differs by round, so the expected status is built from
        // what the window itself holds.
        QCOMPARE(Ui(form).lineStatus->text(), LineSettingsStatusText(Ui(form).portField->currentText(),
                                                                     form.Rs232().ComposeLineSettings()));
        // A port outside 1 to 4 can be in force without a name to show, so its text is not
        // compared.
        const int port = form.MSComm1().CommPort();
        if (port >= 1 && port <= 4)
            QCOMPARE(Ui(form).portField->currentText(), PortTextForNumber(port));
        QVERIFY(console.boxes.seen.isEmpty());
    }
}

QTEST_MAIN(SettingsFileFuzzTest)
#include "tst_settings_file_fuzz.moc"
