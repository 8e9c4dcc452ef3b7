// The staged cursor effect images and click sounds: the pictures exist with an alpha channel, the
// sounds are short MP3 audio as ffprobe reads them.
#include "common/TestSupport.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Checks the staged cursor files on disk without starting the program. The images are decoded by
// Qt and examined for transparency; the sounds go through ffprobe, whose JSON answer is parsed for
// container, streams and length. Without ffprobe the sound rows are skipped, while the image test
// still runs.
class TestCursorAssets : public QObject {
    Q_OBJECT

private slots:
    void effectImagesHaveAlpha();
    void clickSoundsAreShortMp3_data();
    void clickSoundsAreShortMp3();
};

void TestCursorAssets::effectImagesHaveAlpha()
{
    for (const QString &folder : { QStringLiteral("Hightlight"), QStringLiteral("Click") }) {
        for (int i = 1; i <= 7; ++i) {
            const QString path = QStringLiteral(VIDORRA_STAGE_DIR "/Cursor/%1/%2.png").arg(folder).arg(i);
            // A missing file and one that cannot be decoded both give a null image, so one check
            // covers both.
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(path));
            // An alpha channel may still be fully opaque, hence the pixel check after it.
            QVERIFY2(image.hasAlphaChannel(), qPrintable(path));
            // Drawn around the cursor: the corners stay clear.
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        }
    }
}

void TestCursorAssets::clickSoundsAreShortMp3_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("left") << QStringLiteral("LMouseClick.mp3");
    QTest::newRow("right") << QStringLiteral("RMouseClick.mp3");
}

void TestCursorAssets::clickSoundsAreShortMp3()
{
    QFETCH(QString, file);
    if (!testsupport::toolExists("ffprobe"))
        QSKIP("needs ffprobe");
    int code = -1;
    const QByteArray out = testsupport::runTool("ffprobe",
        { "-v", "error", "-print_format", "json", "-show_format", "-show_streams",
            QStringLiteral(VIDORRA_STAGE_DIR "/Cursor/Sound/") + file },
        &code);
    QCOMPARE(code, 0);
    const QJsonObject probe = QJsonDocument::fromJson(out).object();
    QCOMPARE(probe.value("format").toObject().value("format_name").toString(), QStringLiteral("mp3"));
    const QJsonArray streams = probe.value("streams").toArray();
    // Exactly one stream: an embedded cover picture would count as a second and fail here.
    QCOMPARE(streams.size(), 1);
    QCOMPARE(streams.at(0).toObject().value("codec_type").toString(), QStringLiteral("audio"));
    // ffprobe writes the duration as a JSON string, so it is converted in two steps; a missing
    // value becomes 0 and fails the lower bound.
    const double seconds = probe.value("format").toObject().value("duration").toString().toDouble();
    QVERIFY2(seconds > 0.02 && seconds < 0.5, qPrintable(QString::number(seconds)));
}

QTEST_GUILESS_MAIN(TestCursorAssets)
#include "tst_CursorAssets.moc"
