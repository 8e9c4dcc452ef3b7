// The tag form as a user meets it: an MP3 and an M4A tagged by mutagen are read into edit settings,
// xdotool types into the form and picks a cover in the file dialog, the tag writer writes the
// record, and mutagen reads back what was typed; the audio still decodes, and Cancel's restore
// brings back the record as it was loaded.
#include "app/base/AppPaths.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "edit/QVideoEditingSettings.h"
#include "edit/TagTestSupport.h"
#include "edit/ui/QAudioTagForm.h"
#include "edit/ui/QLVButtonExtend.h"
#include "media/LVInfoManager.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVTextEdit.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileDialog>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

namespace {

// Tags an MP3 (ID3v2.4) or an M4A with an old record: track "07", disc 1 of 2, a red cover.
const char *const kTagScript = R"(
import sys
path, kind, cover = sys.argv[1], sys.argv[2], open(sys.argv[3], "rb").read()
if kind == "mp3":
    from mutagen.id3 import ID3, TIT2, TRCK, TPOS, TDRC, TCON, COMM, APIC
    tag = ID3()
    tag.add(TIT2(encoding=3, text="Old title"))
    tag.add(TRCK(encoding=3, text="07"))
    tag.add(TPOS(encoding=3, text="1/2"))
    tag.add(TDRC(encoding=3, text="2016"))
    tag.add(TCON(encoding=3, text="Rock"))
    tag.add(COMM(encoding=3, lang="eng", desc="", text="old comment"))
    tag.add(APIC(encoding=3, mime="image/png", type=3, desc="", data=cover))
    tag.save(path)
else:
    from mutagen.mp4 import MP4, MP4Cover
    audio = MP4(path)
    audio["\xa9nam"] = "Old title"
    audio["trkn"] = [(7, 0)]
    audio["disk"] = [(1, 2)]
    audio["\xa9day"] = "2016"
    audio["\xa9gen"] = "Rock"
    audio["\xa9cmt"] = "old comment"
    audio["covr"] = [MP4Cover(cover, imageformat=MP4Cover.FORMAT_PNG)]
    audio.save()
)";

// Hashes to lower-case hex, so covers can be compared as short texts instead of whole pictures.
QString sha1Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

QByteArray pngFile(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The click gives the field the focus, Ctrl+A selects the old text and the typing replaces it. The
// && chain stops at the first step that fails, so no keys are sent after a click that did not
// succeed.
bool typeInto(QWidget *field, const QString &text)
{
    return desktop::click(desktop::onScreen(field, QPoint(20, field->height() / 2)))
        && desktop::pressKeys(QStringLiteral("ctrl+a")) && desktop::typeText(text);
}

} // namespace

class TestAudioTagFormOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so the rows can rely on the display, the
        // tools and the two pictures.
        SKIP_WITHOUT_DISPLAY();
        if (!testsupport::toolExists(QStringLiteral("xdotool")) || !QFile::exists("/usr/bin/python3"))
            QSKIP("needs xdotool and Debian's python3 with mutagen");
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        QVERIFY(m_dir.isValid());
        // The two covers differ in size and colour, so the old one left in a file cannot pass for
        // the new one.
        QVERIFY(testsupport::writeFile(file("old.png"), pngFile(QSize(40, 40), Qt::red)));
        QVERIFY(testsupport::writeFile(file("cover.png"), pngFile(QSize(64, 48), Qt::darkCyan)));
    }

    void typedTagsReachTheFile_data()
    {
        // `kind` serves as the file's suffix, as the script's switch and as the choice of encoder
        // and of the keys read back.
        QTest::addColumn<QString>("kind");
        QTest::newRow("mp3") << "mp3";
        QTest::newRow("m4a") << "m4a";
    }
    void typedTagsReachTheFile();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Shared by both rows, which do not collide because each writes its own tone.mp3 or tone.m4a.
    // The folder and its files go when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestAudioTagFormOnScreen::typedTagsReachTheFile()
{
    QFETCH(QString, kind);
    const QString audio = file(QStringLiteral("tone.") + kind);
    // Starts at -1 so that a run which leaves it untouched cannot pass for the success code 0.
    int code = -1;
    // Makes two seconds of a 440 Hz tone. -nostdin keeps ffmpeg from waiting for input and -y lets
    // it replace a file of that name.
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a",
            kind == "mp3" ? "libmp3lame" : "aac", audio },
        &code);
    QCOMPARE(code, 0);
    // What follows the script text becomes sys.argv[1] to [3]: the audio file, the kind and the
    // cover.
    testsupport::runTool(QStringLiteral("/usr/bin/python3"), { "-c", kTagScript, audio, kind, file("old.png") }, &code);
    QCOMPARE(code, 0);

    LVInfoManager info;
    info.createInfoHandle();
    QVERIFY(info.openFile(audio, 0, false));
    // Kept unchanged to the end, where the restored record is compared with it.
    const VEAudioTagInfo read = info.readAudioTags();
    QCOMPARE(read.title, std::string("Old title"));
    QVERIFY(read.coverSize > 0);

    // Declared before the form that gets its address, so it is destroyed after the form.
    QVideoEditingSettings settings;
    settings.setAudioTagInfo(read);
    QAudioTagForm form;
    form.setWindowTitle(QStringLiteral("tag form under test"));
    form.setAutoFillBackground(true);
    form.setStyleSheet(QStringLiteral("QAudioTagForm { background: #202020; }"));
    form.setEditSettings(&settings);
    form.resize(702, 545);
    form.show(); // the first show loads the tags
    QVERIFY(desktop::waitForShown(&form));
    VEAudioTagInfo shown;
    settings.getAudioTagInfo(shown);
    QCOMPARE(shown.track, std::string("7")); // a stored "07" is written back as 7
    QVERIFY(form.coverButton()->hasPicture());

    auto field = [&](const char *name) { return form.findChild<QWidget *>(QLatin1String(name)); };
    QVERIFY(typeInto(field("m_editTitle"), QStringLiteral("New title")));
    // The record holds "7" at this point. The 3 replaces it and the 12 adds the total, which gives
    // the "3/12" checked below.
    QVERIFY(typeInto(field("m_editTrack1"), QStringLiteral("3")));
    QVERIFY(typeInto(field("m_editTrack2"), QStringLiteral("12")));
    QVERIFY(typeInto(field("m_editDisc1"), QStringLiteral("2")));
    QVERIFY(typeInto(field("m_editDisc2"), QStringLiteral("4")));
    QVERIFY(typeInto(field("m_editYear"), QStringLiteral("2024")));
    QVERIFY(typeInto(form.findChild<QLVSDComboBox *>(QStringLiteral("m_editGenre")), QStringLiteral("Jazz")));
    // The click goes to the inner QTextEdit, the widget that takes the keys, and not to the
    // control around it.
    QVERIFY(typeInto(
        form.findChild<QLVTextEdit *>(QStringLiteral("m_editComments"))->textEdit(), QStringLiteral("typed comment")));

    bool answered = false;
    QObject answering; // the answer is given only while these locals live
    // Arranged before the click, so the answer is already waiting when the dialog opens.
    // `answering` is declared after `answered` and so dies first; an answer tied to it cannot
    // write to a flag that is gone.
    desktop::answerFileDialog(&answering, file("cover.png"), &answered);
    QVERIFY(desktop::click(desktop::centreOnScreen(form.coverButton())));
    // Both conditions count: the path has been given, and the modal dialog has closed, so the form
    // has its result. qWaitFor() keeps the event loop running, without which the dialog could not
    // react.
    QVERIFY(
        QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, testsupport::kDesktopAnswerMs));
    QCOMPARE(form.coverImagePath(), file("cover.png"));
    QVERIFY(form.isModified());

    VEAudioTagInfo edited;
    settings.getAudioTagInfo(edited);
    QCOMPARE(edited.track, std::string("3/12"));
    QCOMPARE(edited.disc, std::string("2/4"));
    QCOMPARE(edited.genre, std::string("Jazz"));
    // The record holds the file's own bytes, not a picture encoded anew; the SHA-1 comparisons
    // below depend on that.
    QCOMPARE(QByteArray::fromStdString(edited.coverImage), testsupport::readFile(file("cover.png")));
    // Typing changed only the settings; this call is what puts the record into the file.
    QVERIFY(info.writeAudioTags(audio, edited));

    const QString coverSha = sha1Of(testsupport::readFile(file("cover.png")));
    if (kind == "mp3") {
        const QJsonObject tags = tagtest::probe(QStringLiteral("id3"), audio);
        QCOMPARE(tags.value("TIT2").toString(), QStringLiteral("New title"));
        QCOMPARE(tags.value("TRCK").toString(), QStringLiteral("3/12"));
        QCOMPARE(tags.value("TPOS").toString(), QStringLiteral("2/4"));
        QCOMPARE(tags.value("TDRC").toString(), QStringLiteral("2024"));
        QCOMPARE(tags.value("TCON").toString(), QStringLiteral("Jazz"));
        QCOMPARE(tags.value("COMM").toString(), QStringLiteral("typed comment"));
        QCOMPARE(tags.value("APIC.sha1").toString(), coverSha);
    } else {
        const QJsonObject tags = tagtest::probe(QStringLiteral("mp4"), audio);
        QCOMPARE(tags.value(QString::fromUtf8("\xc2\xa9nam")).toString(), QStringLiteral("New title"));
        QCOMPARE(tags.value("trkn").toString(), QStringLiteral("3/12"));
        QCOMPARE(tags.value("disk").toString(), QStringLiteral("2/4"));
        // The literal is split because a C++ hex escape takes in every hex digit that follows: in
        // "\xa9day" the d and the a would join it. "cmt" is split for its c; "nam" and "gen" begin
        // with no hex digit and need no split.
        QCOMPARE(tags.value(QString::fromUtf8("\xc2\xa9"
                                              "day"))
                     .toString(),
            QStringLiteral("2024"));
        QCOMPARE(tags.value(QString::fromUtf8("\xc2\xa9gen")).toString(), QStringLiteral("Jazz"));
        QCOMPARE(tags.value(QString::fromUtf8("\xc2\xa9"
                                              "cmt"))
                     .toString(),
            QStringLiteral("typed comment"));
        QCOMPARE(tags.value("covr.sha1").toString(), coverSha);
    }
    QCOMPARE(tagtest::decodeErrors(audio), QByteArray());

    // Cancel: the record as loaded comes back.
    form.restoreOriginalTags();
    VEAudioTagInfo restored;
    settings.getAudioTagInfo(restored);
    // Runs over all text fields, not only those typed into, so the track normalised by the load
    // has to be back in its stored form as well.
    for (int i = 0; i < VEAudioTagTexts::Count; ++i)
        QCOMPARE(restored.textAt(i), read.textAt(i));
    QCOMPARE(restored.coverSize, read.coverSize);
    QVERIFY(!form.isModified());
}

// Supplies main() with a QApplication, which runs the event loop that the clicks, the typing and
// the dialog go through.
QTEST_MAIN(TestAudioTagFormOnScreen)
#include "tst_AudioTagFormOnScreen.moc"
