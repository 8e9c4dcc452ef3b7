// Snapshot records: the fields read from a saved picture, and the thumbnail named by the MD5 of its
// path, written once in the snapshot format of the settings.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/GlobalHelpers.h"
#include "common/TestSupport.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/SnapshotInfo.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

namespace {

// Where the thumbnail of a picture is expected, worked out independently of the program's MD5.
QString expectedThumbnail(const QString &path, const QString &format)
{
    // The name depends on the text of the path alone, not on the picture, so two saves to one path
    // expect the same thumbnail file.
    const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5).toHex();
    return tempDataPath() + '/' + QString::fromLatin1(digest) + '.' + format;
}

bool savePicture(const QString &path, int width, int height, QColor colour = Qt::darkCyan)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(colour);
    // Naming the format keeps QImage from choosing it by the suffix, so a path without one, such
    // as shots.d/snapshot, can be written too.
    return picture.save(path, "PNG");
}

// A settings object as at program start, back at its defaults (an earlier case saved its own);
// an empty format keeps the default one.
QProjectSetting *useSettings(const QString &snapshotFormat = QString())
{
    auto *setting = new QProjectSetting;
    setting->useDefaultPath();
    CSettingHolder::instance()->setProjectSetting(setting);
    setting->general.setDefaults();
    if (!snapshotFormat.isEmpty())
        setting->general.strSnapshotFormat = snapshotFormat;
    return setting;
}

} // namespace

class tst_SnapshotInfo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void describesPicture_data();
    void describesPicture();
    void thumbnailTakesTheStoredFormat_data();
    void thumbnailTakesTheStoredFormat();
    void existingThumbnailIsNotTouched();
    void nameWithoutExtensionIsItsOwnFormat();
    void unloadablePictureStillGivesRecord();

private:
    QTemporaryDir m_dir;
    // Thumbnails are written to tempDataPath(), outside m_dir, so they have to be removed one by
    // one. Cases that expect a thumbnail add its path before their first check on the record,
    // because a failing check leaves the function at once.
    QStringList m_thumbnails;
};

void tst_SnapshotInfo::initTestCase()
{
    initAppIdentity();
    // If this fails, QtTest runs none of the cases, which all write their pictures into this
    // folder.
    QVERIFY(m_dir.isValid());
}

void tst_SnapshotInfo::cleanup()
{
    // QtTest calls this after each data row too, failed or not. The row without a settings object
    // depends on it: the object installed by the row before must be gone by then.
    CSettingHolder::release();
    for (const QString &thumbnail : qAsConst(m_thumbnails))
        QFile::remove(thumbnail);
    m_thumbnails.clear();
}

void tst_SnapshotInfo::describesPicture_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QSize>("thumbnailSize");
    // The picture is fitted into 60 x 45 with its proportions kept: 400 x 100 is scaled by 60/400
    // to 60 x 15, and 90 x 270 by 45/270 to 15 x 45.
    QTest::newRow("4:3 fills the thumbnail") << 320 << 240 << QSize(60, 45);
    QTest::newRow("wide") << 400 << 100 << QSize(60, 15);
    QTest::newRow("tall") << 90 << 270 << QSize(15, 45);
}

void tst_SnapshotInfo::describesPicture()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QSize, thumbnailSize);
    // PNG loses nothing, so the thumbnail's middle pixel can be compared exactly below.
    useSettings(QStringLiteral("png"));
    const QString path = m_dir.filePath(QString("shot_%1x%2.png").arg(width).arg(height));
    // The file's time lies between these two, however long saving takes on a busy machine. The
    // kernel stamps files from its coarse clock, which may lag this one by a tick (a few ms): a
    // file made just after a whole second can bear the second before.
    constexpr qint64 kCoarseClockLagMs = 20;
    // The lag comes off before the division: at 12005 ms this gives 11985 / 1000 = 11, so a file
    // stamped with second 11 passes, where 12005 / 1000 = 12 would reject it.
    const qint64 before = (QDateTime::currentMSecsSinceEpoch() - kCoarseClockLagMs) / 1000;
    QVERIFY(savePicture(path, width, height));

    const ConvertedInfo info = makeSnapshotInfo(path);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    m_thumbnails << info.thumbnailPath;

    QCOMPARE(info.filePath, path);
    QCOMPARE(info.format, QStringLiteral("png"));
    QCOMPARE(info.extension, QStringLiteral("png"));
    QCOMPARE(info.fileSize, QFileInfo(path).size());
    QCOMPARE(info.sizeText, formatFileSize(quint64(info.fileSize)));
    QCOMPARE(info.resolutionText, QString("%1*%2").arg(width).arg(height));
    QCOMPARE(info.width, width);
    QCOMPARE(info.height, height);
    // A still picture carries the video flag as well as the image flag.
    QVERIFY(info.videoFile && info.newFile && info.imageFile);
    // A still picture has no running time.
    QCOMPARE(info.duration, qint64(0));
    QCOMPARE(info.durationText, QStringLiteral("00:00:00"));
    QVERIFY2(info.createTime >= before && info.createTime <= after,
        qPrintable(QString("%1 not in %2..%3").arg(info.createTime).arg(before).arg(after)));
    QCOMPARE(info.createTimeText, QDateTime::fromSecsSinceEpoch(info.createTime).toString("dd-MM-yyyy hh:mm"));
    QVERIFY(info.title.isEmpty() && info.preferencePath.isEmpty() && info.extraList.isEmpty());

    QCOMPARE(info.thumbnailPath, expectedThumbnail(path, "png"));
    const QImage thumbnail(info.thumbnailPath);
    QCOMPARE(thumbnail.size(), thumbnailSize);
    QCOMPARE(thumbnail.pixelColor(thumbnail.width() / 2, thumbnail.height() / 2), QColor(Qt::darkCyan));
}

void tst_SnapshotInfo::thumbnailTakesTheStoredFormat_data()
{
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QByteArray>("fileFormat");
    // The stored format is read back from the defaults by the test, so this row fixes only the
    // content of the thumbnail, JPEG.
    QTest::newRow("settings default") << true << QString() << QByteArray("jpeg");
    QTest::newRow("upper-case PNG") << true << "PNG" << QByteArray("png");
    QTest::newRow("bmp") << true << "bmp" << QByteArray("bmp");
    // Nothing is installed for this row; jpg is only the suffix expected of makeSnapshotInfo()
    // when there are no settings.
    QTest::newRow("no settings object") << false << "jpg" << QByteArray("jpeg");
}

void tst_SnapshotInfo::thumbnailTakesTheStoredFormat()
{
    QFETCH(bool, withSettings);
    QFETCH(QString, stored);
    QFETCH(QByteArray, fileFormat);
    if (withSettings)
        stored = useSettings(stored)->general.strSnapshotFormat;
    const QString path = m_dir.filePath(QString("format_%1.png").arg(QTest::currentDataTag()));
    QVERIFY(savePicture(path, 200, 150));

    const ConvertedInfo info = makeSnapshotInfo(path);
    m_thumbnails << info.thumbnailPath;

    QCOMPARE(info.thumbnailPath, expectedThumbnail(path, stored));
    QImageReader reader(info.thumbnailPath);
    // The suffix is ignored and the bytes decide, so a JPEG written under a .bmp name would be
    // noticed.
    reader.setDecideFormatFromContent(true);
    QCOMPARE(reader.format(), fileFormat);
    QCOMPARE(reader.size(), QSize(60, 45));
}

void tst_SnapshotInfo::existingThumbnailIsNotTouched()
{
    useSettings(QStringLiteral("png"));
    const QString path = m_dir.filePath("again.png");
    QVERIFY(savePicture(path, 320, 240, Qt::red));
    const ConvertedInfo first = makeSnapshotInfo(path);
    m_thumbnails << first.thumbnailPath;
    const QByteArray firstBytes = testsupport::readFile(first.thumbnailPath);
    // Two failed reads would both be empty and compare equal at the end, so the first one is
    // checked here.
    QVERIFY(!firstBytes.isEmpty());

    // A new snapshot saved at the same path shares the thumbnail file, which keeps the old picture.
    QVERIFY(savePicture(path, 640, 360, Qt::blue));
    const ConvertedInfo second = makeSnapshotInfo(path);
    QCOMPARE(second.thumbnailPath, first.thumbnailPath);
    // The record itself describes the new picture; only the thumbnail is left over from the 320 x
    // 240 one, so the two can disagree.
    QCOMPARE(second.resolutionText, QStringLiteral("640*360"));
    QCOMPARE(testsupport::readFile(second.thumbnailPath), firstBytes);
}

void tst_SnapshotInfo::nameWithoutExtensionIsItsOwnFormat()
{
    useSettings(QStringLiteral("png"));
    // The dot in the folder name matters: a suffix cut from the whole path at its last dot would
    // be d/snapshot.
    QVERIFY(QDir(m_dir.path()).mkpath("shots.d"));
    const QString path = m_dir.filePath("shots.d/snapshot");
    QVERIFY(savePicture(path, 64, 48));

    const ConvertedInfo info = makeSnapshotInfo(path);
    m_thumbnails << info.thumbnailPath;

    // Without a dot in the file name, the whole name stands in for the extension and the format.
    QCOMPARE(info.extension, QStringLiteral("snapshot"));
    QCOMPARE(info.format, QStringLiteral("snapshot"));
    QCOMPARE(info.resolutionText, QStringLiteral("64*48"));
    QVERIFY(QFileInfo::exists(info.thumbnailPath));
}

void tst_SnapshotInfo::unloadablePictureStillGivesRecord()
{
    useSettings(QStringLiteral("png"));
    const QString path = m_dir.filePath("broken.jpg");
    QVERIFY(testsupport::writeFile(path, "this is not a picture\n"));

    const ConvertedInfo info = makeSnapshotInfo(path);

    QCOMPARE(info.width, 0);
    QCOMPARE(info.height, 0);
    QCOMPARE(info.resolutionText, QStringLiteral("0*0"));
    QCOMPARE(info.extension, QStringLiteral("jpg"));
    QCOMPARE(info.fileSize, qint64(22));
    QVERIFY(info.imageFile);
    // The path is filled in even though no thumbnail was made, so a path in the record does not
    // prove that the file exists.
    QCOMPARE(info.thumbnailPath, expectedThumbnail(path, "png"));
    QVERIFY(!QFileInfo::exists(info.thumbnailPath));
}

QTEST_GUILESS_MAIN(tst_SnapshotInfo)
#include "tst_SnapshotInfo.moc"
