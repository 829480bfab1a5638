#include "settings/SettingsFile.h"
#include "settings/SettingsRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace SettingsRecords;

// The read-only reading of the settings file, for tools that must never create or
// touch it: a missing file stays missing, an existing one is read as the window
// reads it and left byte for byte as it was.
class SettingsFileIfPresentTest : public QObject {
    Q_OBJECT
private slots:
    void MissingFileIsNotCreated();
    void ExistingFileIsReadAndLeftAlone();
    void UnreadableFileGivesNothing();
};

void SettingsFileIfPresentTest::MissingFileIsNotCreated()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(SettingsFileName));
    QVERIFY(!ReadSettingsFileIfPresent(path));
    QVERIFY(!QFileInfo::exists(path));
}

void SettingsFileIfPresentTest::ExistingFileIsReadAndLeftAlone()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(SettingsFileName));
    // A short file: the last record ends after its value.
    const QByteArray bytes = EncodeNumber(3) + *EncodeText("115200") + *EncodeText("Even") + *EncodeText("7")
                             + *EncodeText("2") + EncodeInt32(-3).left(4);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));  // read-only is enough

    const auto stored = ReadSettingsFileIfPresent(path);
    QVERIFY(stored);
    QCOMPARE(stored->port, std::optional<std::int16_t>(3));
    QCOMPARE(stored->line[BaudRecord], std::optional<QString>(QStringLiteral("115200")));
    QCOMPARE(stored->line[HandshakingRecord], std::optional<QString>(QStringLiteral("Even")));
    QCOMPARE(stored->line[FormatRecord], std::optional<QString>(QStringLiteral("7")));
    QCOMPARE(stored->line[StopBitsRecord], std::optional<QString>(QStringLiteral("2")));
    QCOMPARE(stored->factor, std::optional<std::int32_t>(-3));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

void SettingsFileIfPresentTest::UnreadableFileGivesNothing()
{
    if (::geteuid() == 0)
        QSKIP("root reads files whatever their permissions");
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(SettingsFileName));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(EncodeNumber(2));
    }
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    QVERIFY(!ReadSettingsFileIfPresent(path));
}

QTEST_GUILESS_MAIN(SettingsFileIfPresentTest)
#include "tst_settings_file_if_present.moc"
