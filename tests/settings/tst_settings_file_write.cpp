/*
 * Tests the staging and saving of the settings file by comparing raw bytes, permission bits and
 * error texts. Each test works in a temporary folder of its own: Put() lays down the file as it
 * was before the save, Values() supplies the same settings to each save, and Bytes() reads back
 * what is on disk. Expected contents come from the record encoders or from bytes written out by
 * hand.
 */
#include "settings/SettingsFile.h"
#include "settings/SettingsRecords.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace SettingsRecords;

namespace {

SettingsToSave Values()
{
    SettingsToSave values;
    values.port = 2;
    values.line = {QStringLiteral("9600"), QStringLiteral("Even"), QStringLiteral("7"), QStringLiteral("1")};
    values.factor = 3;
    return values;
}

QByteArray Bytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, just like an empty file, so only a comparison
    // with non-empty bytes shows that the file is there.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The write may sit in QFile's buffer; leaving the function closes the file and flushes it, so
    // a later read by path sees the bytes.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// Writing the settings file without the window: a crash mid-save leaves the old
// file or the new one, the file keeps what it held and its permissions, and a
// file that cannot be written says why.
class SettingsFileWriteTest : public QObject {
    Q_OBJECT
private slots:
    void CrashBeforeTheRenameLeavesTheOldFile();
    void KeepsBytesBeyondTheRecordsAndPermissions();
    void FailureSaysWhy_data();
    void FailureSaysWhy();
};

void SettingsFileWriteTest::CrashBeforeTheRenameLeavesTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Setting.ini"));
    // 800 bytes are six records of 128 (768) and 32 more, so the save has both records to replace
    // and a tail to keep.
    const QByteArray old(800, char(0x5a));
    QVERIFY(Put(path, old));

    // The new file is written and flushed; the program dies before the rename.
    const std::optional<QString> staged = StageSettingsFile(path, Values());
    QVERIFY(staged);
    QCOMPARE(Bytes(path), old);
    const QByteArray fresh = Bytes(*staged);
    QCOMPARE(fresh.size(), 800);
    QCOMPARE(fresh.left(10), EncodeNumber(2).left(10));
    // The factor is the sixth record, after the port and four texts: it starts at 5 * 128 = 640
    // and has no type code before its four bytes.
    QCOMPARE(fresh.mid(5 * RecordSize, 4), EncodeInt32(3).left(4));

    // The next run's save goes through whole, over what the crash left.
    QVERIFY(WriteSettingsFile(path, Values()));
    QCOMPARE(Bytes(path), fresh);
    // Hidden names are listed too, so a leftover staged file shows up even if its name starts with
    // a dot.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Setting.ini"});
}

void SettingsFileWriteTest::KeepsBytesBeyondTheRecordsAndPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Setting.ini"));
    QVERIFY(Put(path, QByteArray(768, '\0') + "kept"));
    const QFileDevice::Permissions permissions
        = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, permissions));

    QString error;
    QVERIFY2(WriteSettingsFile(path, Values(), &error), qPrintable(error));

    const QByteArray bytes = Bytes(path);
    QCOMPARE(bytes.size(), 772);
    QCOMPARE(bytes.mid(768), QByteArray("kept"));
    // The second record is the baud text: type 8, count 4, both low byte first, then "9600" in
    // ASCII.
    QCOMPARE(bytes.mid(RecordSize, 8).toHex(' '), QByteArray("08 00 04 00 39 36 30 30"));
    // Owner, group and others (the "user" bits only mirror whoever runs the test).
    QCOMPARE(QFile::permissions(path) & 0x7077, permissions);
}

void SettingsFileWriteTest::FailureSaysWhy_data()
{
    QTest::addColumn<QString>("prepare");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("needsUser");  // root may write anything

    QTest::newRow("a folder in the file's place") << "folder"
                                                  << "Setting.ini is not a regular file" << false;
    QTest::newRow("a file the user may not write") << "read-only file"
                                                   << "Setting.ini: permission denied" << true;
    QTest::newRow("a read-only file in a read-only folder") << "read-only file and folder"
                                                            << "Setting.ini: permission denied" << true;
}

void SettingsFileWriteTest::FailureSaysWhy()
{
    QFETCH(QString, prepare);
    QFETCH(QString, reason);
    QFETCH(bool, needsUser);
    if (needsUser && ::geteuid() == 0)
        QSKIP("root writes regardless of permissions");

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Setting.ini"));
    const QByteArray old(768, char(0x11));
    if (prepare == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else {
        QVERIFY(Put(path, old));
        // With only the file read-only, the folder would still let a rename replace it. The save
        // must refuse all the same, so the file's own permission has to count.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        if (prepare == QLatin1String("read-only file and folder"))
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }

    QString error;
    QVERIFY(!WriteSettingsFile(path, Values(), &error));
    QCOMPARE(error, reason);
    if (prepare != QLatin1String("folder"))
        QCOMPARE(Bytes(path), old);
    // The folder needs its write permission back before QTemporaryDir can remove the file in it.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QTEST_APPLESS_MAIN(SettingsFileWriteTest)
#include "tst_settings_file_write.moc"
