#include "settings/SettingsFile.h"

#include "app/Form1.h"
#include "app/receivelog/ReceiveLog.h"
#include "device/NumberConversion.h"
#include "device/Pacing.h"
#include "serial/ConnectionControl.h"
#include "serial/Latin1.h"
#include "serial/LineSettingsFields.h"
#include "serial/LineSettingsText.h"
#include "settings/SettingsRecords.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <cmath>
#include <optional>

using namespace SettingsRecords;

namespace {

// Record n (from 1) as far as the file holds it; empty when it cannot be read.
QByteArray ReadRecord(QFile &file, int record)
{
    if (!file.isOpen() || !file.seek(qint64(record - 1) * RecordSize))
        return {};
    return file.read(RecordSize);
}

void WriteRecord(QFile &file, int record, const QByteArray &bytes)
{
    if (file.isOpen() && file.seek(qint64(record - 1) * RecordSize))
        (void)file.write(bytes);
}

// A record's value as a field takes it: a text as it stands, a number as its
// decimal text (9600 gives "9600"); nothing for other records or a number that
// has no decimal form.
std::optional<QString> RecordAsFieldText(const QByteArray &record)
{
    if (const auto text = DecodeText(record))
        return Latin1Text(std::string_view(text->constData(), size_t(text->size())));
    if (const auto number = DecodeNumber(record); number && std::isfinite(*number))
        return QString::number(*number, 'g', 15);
    return std::nullopt;
}

// The line fields in the order of records 2 to 5.
std::array<QComboBox *, 4> LineFieldsInRecordOrder(const Form1 &form)
{
    return {form.Combo1, form.Combo5, form.Combo3, form.Combo4};
}

} // namespace

void LoadSettings(Form1 &form)
{
    // Read-write, so that a missing file is created. A file that cannot be opened
    // so gives no values: every read below then fails and is passed over.
    QFile file(QString::fromLatin1(SettingsFileName));
    (void)file.open(QIODevice::ReadWrite);

    if (const auto stored = DecodeNumber(ReadRecord(file, 1))) {
        if (const auto port = PortNumberFromDouble(*stored))
            (void)form.MSComm1.SetCommPort(*port);
    }
    const QString portText = PortTextForNumber(form.MSComm1.CommPort());
    if (!portText.isEmpty())
        form.Combo2->setEditText(portText);

    const auto fields = LineFieldsInRecordOrder(form);
    for (int i = 0; i < 4; ++i) {
        if (const auto text = RecordAsFieldText(ReadRecord(file, 2 + i)))
            fields[i]->setEditText(*text);
    }

    DelayFactor = DecodeInt32(ReadRecord(file, 6)).value_or(0);
    if (DelayFactor == 0)
        DelayFactor = 1;
    form.Text4->setText(QString::number(DelayFactor));

    const QString settings = ComposeLineSettings(form);
    (void)form.MSComm1.SetSettings(Latin1Bytes(settings));
    form.Text3->setText(LineSettingsStatusText(form.Combo2->currentText(), settings));
    file.close();

    form.Text5->clear();
    for (QLineEdit *field : {form.Text6, form.Text7, form.Text8, form.Text9, form.Text10,
                             form.Text11, form.Text12, form.Text13})
        field->clear();
    form.Command1->setEnabled(false);

    // The field edits above ran their reactions; the start-up state must not
    // depend on that, so its remaining parts are set here as well.
    (void)form.MSComm1.SetPortOpen(false);
    form.Text2->setText(DisconnectedStatusText(form));
    UpdatePortFieldTooltip(form);
}

void SaveSettings(Form1 &form)
{
    QFile file(QString::fromLatin1(SettingsFileName));
    if (file.open(QIODevice::ReadWrite)) {
        WriteRecord(file, 1, EncodeNumber(form.MSComm1.CommPort()));
        const auto fields = LineFieldsInRecordOrder(form);
        for (int i = 0; i < 4; ++i) {
            // A text too long for its record leaves that record as it was.
            const QByteArray text = fields[i]->currentText().toLatin1();
            if (const auto record = EncodeText(text))
                WriteRecord(file, 2 + i, *record);
        }
        if (const auto factor = ConvertToInt32(Latin1Bytes(form.Text4->text())))
            DelayFactor = *factor;
        WriteRecord(file, 6, EncodeInt32(DelayFactor));
        file.close();
    }
    (void)form.MSComm1.SetPortOpen(false);
}
