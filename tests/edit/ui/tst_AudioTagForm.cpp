// The tag form over an edit settings object: what it shows, what each edit writes, what Cancel
// restores; the picture button's fitting. Offscreen: the form never needs a real desktop here.
#include "app/base/AppPaths.h"
#include "edit/QVideoEditingSettings.h"
#include "edit/ui/QAudioTagForm.h"
#include "edit/ui/QLVButtonExtend.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVTextEdit.h"
#include "ui/style/QLVBaseButton.h"

#include <QBuffer>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTextEdit>
#include <QtTest>

namespace {

// Encodes a one-colour picture as PNG in memory; the buffer writes straight into `bytes`, so no
// file is involved. The std::string is a byte container here: toStdString() carries the length
// along, so zero bytes inside the PNG survive.
std::string pngBytes(int width, int height, const QColor &color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Takes a fresh copy of the record in the settings, so a check sees what the form has written
// there and not what its widgets show.
VEAudioTagInfo tagsOf(QVideoEditingSettings &settings)
{
    VEAudioTagInfo tags;
    settings.getAudioTagInfo(tags);
    return tags;
}

// Finds a widget by object name and type at any depth below the form. A missing name ends the
// whole run through qFatal(), so callers use the result without a null check; renaming a widget in
// the form therefore stops these tests at once.
template <typename T> T *child(QAudioTagForm &form, const char *name)
{
    T *widget = form.findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

// A form over settings holding these tags, loaded.
struct FormFixture {
    // Declared before the form because the form is given its address: members are destroyed in
    // reverse order, so the settings outlive the form.
    QVideoEditingSettings settings;
    QAudioTagForm form;

    explicit FormFixture(const VEAudioTagInfo &tags)
    {
        // The record goes in first and the load comes last, so the widgets start from these tags.
        // The form is never shown by the fixture, hence the explicit loadTags().
        settings.setAudioTagInfo(tags);
        form.setEditSettings(&settings);
        form.loadTags();
    }
    QLVLineEdit *edit(const char *name) { return child<QLVLineEdit>(form, name); }
    // A user's typing: the validator sees it, unlike setText.
    void type(const char *name, const QString &text)
    {
        QLVLineEdit *field = edit(name);
        // Emptying the field first makes the typed text replace the old one. With an empty text no
        // key follows, so type(name, QString()) is how a test clears a field.
        field->selectAll();
        field->del();
        QTest::keyClicks(field, text);
    }
};

} // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data supplies the rows for its
// namesake. Tests build their own forms and buttons; the one thing they share is the resource
// folder set in initTestCase().
class TestAudioTagForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR)); }

    void numberPairsSplitAndJoin_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("joined");
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
        QTest::newRow("number alone") << "3"
                                      << "3"
                                      << ""
                                      << "3";
        QTest::newRow("pair") << "3/12"
                              << "3"
                              << "12"
                              << "3/12";
        // A backslash separates as a slash does, but the joined text has a slash: "2\4" is split
        // into 2 and 4 and comes back as "2/4".
        QTest::newRow("backslash") << "2\\4"
                                   << "2"
                                   << "4"
                                   << "2/4";
        // Splitting keeps the digits as they stand, joining goes by their value. So "07" is still
        // shown as "07" and becomes "7" only when joined.
        QTest::newRow("leading zero") << "07"
                                      << "07"
                                      << ""
                                      << "7";
        // A separator with nothing after it gives "0", whereas no separator at all gives an empty
        // second half. Joining treats both alike: a zero or empty total is left out, so "5" and
        // "0" make "5".
        QTest::newRow("empty total") << "5/"
                                     << "5"
                                     << "0"
                                     << "5";
        // Without a number there is no pair, whatever the total: "0" and "9" join to an empty
        // text, not to "0/9".
        QTest::newRow("empty number") << "/9"
                                      << "0"
                                      << "9"
                                      << "";
        // "2/3" is no decimal number, so no total
        QTest::newRow("only the first slash splits") << "1/2/3"
                                                     << "1"
                                                     << "2/3"
                                                     << "1";
    }
    void numberPairsSplitAndJoin()
    {
        QFETCH(QString, text);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, joined);
        QString a;
        QString b;
        // The halves just split are what gets joined, so each row follows one text through the
        // whole round trip and `joined` is its normalised form.
        QAudioTagForm::splitNumberPair(text, &a, &b);
        QCOMPARE(a, first);
        QCOMPARE(b, second);
        QCOMPARE(QAudioTagForm::joinNumberPair(a, b), joined);
    }

    // Loading shows the record and writes the shown values back, normalised.
    void loadingShowsAndNormalises()
    {
        VEAudioTagInfo tags;
        tags.title = "Caf\xe9"; // Windows-1252, not UTF-8
        tags.artist = "Ren\xc3\xa9"; // UTF-8
        tags.track = "07";
        tags.disc = "2\\4";
        // Only the date is set, not the year, so the 2016 expected in the year field has to come
        // from the front of this date.
        tags.date = "2016-05-01";
        tags.genre = "Podcast";
        tags.comment = "line one\nline two";
        FormFixture f(tags);

        // Title and artist arrive in different encodings within one record and both must show an
        // é, so the encoding is settled for each text and not once for the record.
        QCOMPARE(f.edit("m_editTitle")->text(), QString::fromUtf8("Caf\xc3\xa9"));
        QCOMPARE(f.edit("m_editArtist")->text(), QString::fromUtf8("Ren\xc3\xa9"));
        // The field still shows the leading zero although the record already holds "7", as checked
        // below; the normalised text is not put back into the widget.
        QCOMPARE(f.edit("m_editTrack1")->text(), QStringLiteral("07"));
        QCOMPARE(f.edit("m_editTrack2")->text(), QString());
        QCOMPARE(f.edit("m_editDisc1")->text(), QStringLiteral("2"));
        QCOMPARE(f.edit("m_editDisc2")->text(), QStringLiteral("4"));
        QCOMPARE(f.edit("m_editYear")->text(), QStringLiteral("2016"));
        QCOMPARE(child<QLVSDComboBox>(f.form, "m_editGenre")->currentText(), QStringLiteral("Podcast"));
        QCOMPARE(child<QLVTextEdit>(f.form, "m_editComments")->textEdit()->toPlainText(),
            QStringLiteral("line one\nline two"));

        // Nothing has been typed yet, so each difference from `tags` in this copy was made by the
        // load alone.
        const VEAudioTagInfo stored = tagsOf(f.settings);
        QCOMPARE(stored.track, std::string("7"));
        QCOMPARE(stored.disc, std::string("2/4"));
        QCOMPARE(stored.year, std::string("2016"));
        QCOMPARE(stored.title, std::string("Caf\xc3\xa9"));
        QCOMPARE(stored.date, std::string("2016-05-01")); // never written by the form
        QVERIFY(f.form.isModified()); // normalising alone counts as a change

        // The restore has to bring back the record as it was before the load normalised it, down
        // to the single Windows-1252 byte in the title. A form that kept its original only after
        // writing back would return "7" and the UTF-8 title.
        f.form.restoreOriginalTags();
        QCOMPARE(tagsOf(f.settings).track, std::string("07"));
        QCOMPARE(tagsOf(f.settings).title, std::string("Caf\xe9"));
        QVERIFY(!f.form.isModified());
    }

    void typedNumbersWriteThePair()
    {
        VEAudioTagInfo tags;
        tags.track = "3";
        FormFixture f(tags);
        // "3" is already in normal form, so writing it back changes nothing and the form counts as
        // unmodified, unlike with the "07" of the test before.
        QVERIFY(!f.form.isModified());
        QCOMPARE(f.edit("m_editTrack2")->text(), QString());
        // Each half has a field of its own, but an edit in either rewrites the joined text: 3 is
        // still in the first field, so typing 12 into the second gives "3/12".
        f.type("m_editTrack2", QStringLiteral("12"));
        QCOMPARE(tagsOf(f.settings).track, std::string("3/12"));
        QVERIFY(f.form.isModified());

        // A total without a number writes no track.
        f.type("m_editTrack1", QString());
        // The second field still holds 12 here; joining an empty number with it gives an empty
        // text.
        QCOMPARE(tagsOf(f.settings).track, std::string());
        // Letters are no number: the field keeps what it had.
        f.type("m_editDisc1", QStringLiteral("x-"));
        QCOMPARE(f.edit("m_editDisc1")->text(), QString());
        f.type("m_editYear", QStringLiteral("1999"));
        f.type("m_editTitle", QStringLiteral("Titel"));
        QCOMPARE(tagsOf(f.settings).year, std::string("1999"));
        QCOMPARE(tagsOf(f.settings).title, std::string("Titel"));
    }

    // A form with no settings must still work as a plain widget: loading, typing and setting a
    // cover have no record to go to, and typing does not make the form modified.
    void editsWithoutSettingsChangeOnlyTheWidgets()
    {
        QAudioTagForm form;
        form.loadTags();
        QTest::keyClicks(child<QLVLineEdit>(form, "m_editTitle"), QStringLiteral("x"));
        QVERIFY(!form.isModified());
        // The size argument is 0 although the bytes are a complete PNG, and the cover is accepted
        // all the same: whether it is a picture is decided from the bytes.
        QVERIFY(form.setCoverImage(pngBytes(8, 8, Qt::red), 0));
        QVERIFY(!form.setCoverImage("no picture", 10));
        QVERIFY(form.coverButton()->hasPicture()); // the picture shown stays
    }

    // Hiding and showing again must not reload, or edits could be overwritten from the record. The
    // record is changed between the two shows so that a second load would be seen as "second".
    // Calling loadTags() directly, as the fixture does, is the way to load without a show.
    void onlyTheFirstShowLoads()
    {
        VEAudioTagInfo tags;
        tags.title = "first";
        QVideoEditingSettings settings;
        settings.setAudioTagInfo(tags);
        QAudioTagForm form;
        form.setEditSettings(&settings);
        form.show();
        QCOMPARE(child<QLVLineEdit>(form, "m_editTitle")->text(), QStringLiteral("first"));
        form.hide();
        tags.title = "second";
        settings.setAudioTagInfo(tags);
        form.show();
        QCOMPARE(child<QLVLineEdit>(form, "m_editTitle")->text(), QStringLiteral("first"));
    }

    // A cover that is a picture is shown and stored; bytes that are no picture change nothing
    // (neither the form nor the file to be written); Delete clears.
    void coverPictures()
    {
        VEAudioTagInfo tags;
        tags.coverImage = pngBytes(20, 10, Qt::blue);
        // The record carries the size beside the bytes, so whoever sets one must set the other to
        // match; the checks below compare both.
        tags.coverSize = int(tags.coverImage.size());
        FormFixture f(tags);
        QVERIFY(f.form.coverButton()->hasPicture());
        // isHidden() and not !isVisible(): the form is never shown in this test, so isVisible()
        // would be false for each of its children. isHidden() tells only whether the button itself
        // was hidden.
        QVERIFY(!f.form.deleteButton()->isHidden());

        QVERIFY(!f.form.setCoverImage("not a picture at all", 20));
        QCOMPARE(tagsOf(f.settings).coverImage, tags.coverImage);
        QCOMPARE(tagsOf(f.settings).coverSize, tags.coverSize);
        QVERIFY(f.form.coverButton()->hasPicture());
        QVERIFY(!f.form.deleteButton()->isHidden());
        // A refused picture leaves no trace, so Cancel would have nothing to undo.
        QVERIFY(!f.form.isModified());

        const std::string other = pngBytes(10, 10, Qt::green);
        QVERIFY(f.form.setCoverImage(other, int(other.size())));
        QCOMPARE(tagsOf(f.settings).coverImage, other);

        // The click is called by name through the meta-object. The call is direct within one
        // thread, so the record and the buttons have changed before the next line reads them.
        QVERIFY(QMetaObject::invokeMethod(f.form.deleteButton(), "click"));
        QCOMPARE(tagsOf(f.settings).coverImage, std::string());
        QCOMPARE(tagsOf(f.settings).coverSize, 0);
        QVERIFY(!f.form.coverButton()->hasPicture());
        QVERIFY(f.form.deleteButton()->isHidden());
        QVERIFY(f.form.coverImagePath().isEmpty());
    }

    // `refused` lists the object names of the widgets that must be disabled for the file; a field
    // that is not listed must be enabled.
    void offersOnlyTheFieldsTheFormatKeeps_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("refused");
        const QStringList none;
        QTest::newRow("wav") << "take.wav"
                             << QStringList { "m_btnTagImg", "m_editComposer", "m_editGrouping", "m_editDisc1",
                                    "m_editDisc2" };
        // The suffix is matched without regard to case, so this row refuses the same five widgets
        // as the one above.
        QTest::newRow("WAV in capitals") << "TAKE.WAV"
                                         << QStringList { "m_btnTagImg", "m_editComposer", "m_editGrouping",
                                                "m_editDisc1", "m_editDisc2" };
        QTest::newRow("mp3") << "take.mp3" << QStringList { "m_editGrouping" };
        QTest::newRow("aac") << "take.aac" << QStringList { "m_editGrouping" };
        QTest::newRow("m4a") << "take.m4a" << none;
        for (const char *file : { "take.flac", "take.ogg", "take.wma" })
            QTest::newRow(file) << file
                                << QStringList { "m_editComposer", "m_editGrouping", "m_editDisc1", "m_editDisc2" };
    }

    // A field whose value the file's tag family cannot hold is not offered: disabled, with a tip
    // that says so. The rest stay as they were.
    void offersOnlyTheFieldsTheFormatKeeps()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, refused);
        QAudioTagForm form;
        // Nothing creates this path, so the file's name alone has to decide, not its content.
        form.offerTagsOf(QStringLiteral("/music/") + file);
        const QStringList all { "m_editTitle", "m_editAlbum", "m_editArtist", "m_editComposer", "m_editGrouping",
            "m_editCopyright", "m_editComments", "m_editDisc1", "m_editDisc2", "m_editTrack1", "m_editTrack2",
            "m_editYear", "m_editGenre", "m_btnTagImg" };
        // The tip names the suffix in capitals, so take.wav and TAKE.WAV both expect "A WAV file
        // cannot keep this tag."
        const QString suffix = QFileInfo(file).suffix().toUpper();
        for (const QString &name : all) {
            // Looked up as plain QWidget because the list mixes line edits, a combo box, a text
            // edit and a button.
            QWidget *field = child<QWidget>(form, name.toLatin1().constData());
            const bool offered = !refused.contains(name);
            QVERIFY2(field->isEnabled() == offered, qPrintable(name));
            if (!offered)
                QCOMPARE(field->toolTip(), QStringLiteral("A %1 file cannot keep this tag.").arg(suffix));
        }
        // The caption beside the picture button is greyed and restored together with it.
        QCOMPARE(child<QLabel>(form, "m_labCover")->isEnabled(), !refused.contains("m_btnTagImg"));
        // Offered again for a file that keeps everything: the button's own tip is back.
        form.offerTagsOf(QStringLiteral("/music/take.m4a"));
        for (const QString &name : all)
            QVERIFY2(child<QWidget>(form, name.toLatin1().constData())->isEnabled(), qPrintable(name));
        QCOMPARE(form.coverButton()->toolTip(), QStringLiteral("Add Image"));
    }

    void genreListIsSpelledRight()
    {
        QAudioTagForm form;
        auto *genre = child<QLVSDComboBox>(form, "m_editGenre");
        // 21 entries have the indexes 0 to 20, so the two texts below are the first and the last
        // of the list.
        QCOMPARE(genre->count(), 21);
        QCOMPARE(genre->itemText(0), QStringLiteral("Alternative"));
        QCOMPARE(genre->itemText(20), QStringLiteral("Trance"));
        QVERIFY(genre->isEditable());
    }

    // The controls stand around a centred block of 532 x 318.
    void layoutAroundTheCentredBlock()
    {
        QAudioTagForm form;
        form.resize(702, 545);
        // Qt holds back the resize event of a hidden widget until it is shown, so the positions
        // are read only after show().
        form.show();
        // Integer division drops the half: 169 / 2 is 84, while 226 / 2 is exactly 113. The rows
        // follow at steps of 45, so the album stands at y 158 and the comments at 383.
        const int x0 = (702 - 1 - 532) / 2; // 84
        const int y0 = (545 - 1 - 318) / 2; // 113
        QCOMPARE(child<QLabel>(form, "m_labTitle")->pos(), QPoint(x0 - 10, y0));
        QCOMPARE(child<QLVLineEdit>(form, "m_editTitle")->pos(), QPoint(x0 - 10 + 78, y0));
        QCOMPARE(child<QLVLineEdit>(form, "m_editAlbum")->y(), y0 + 45);
        QCOMPARE(child<QLVTextEdit>(form, "m_editComments")->y(), y0 + 6 * 45);
        // 702 - 84 - 10 = 608, the first column past the right-hand controls. QRect::right() is
        // the last column inside a rectangle, hence the + 1 where it is compared with this edge.
        const int edge = 702 - x0 - 10;
        QCOMPARE(child<QLVLineEdit>(form, "m_editDisc2")->geometry().right() + 1, edge);
        QCOMPARE(child<QLabel>(form, "m_labDiscOf")->geometry().right() + 1 + 7,
            child<QLVLineEdit>(form, "m_editDisc2")->x());
        QCOMPARE(child<QLVLineEdit>(form, "m_editTrack1")->y(), y0 + 45);
        // With these numbers the cover is at (483, 293) and 125 pixels wide and high; the delete
        // button shares its top right corner.
        QCOMPARE(form.coverButton()->geometry(), QRect(edge - 125, y0 + 4 * 45, 125, 125));
        QCOMPARE(form.deleteButton()->geometry().topRight(), form.coverButton()->geometry().topRight());
    }

    void pictureButtonFitsThePicture_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("target");
        QTest::addColumn<QRect>("drawn");
        // wide: height 100 * 100 / 200 = 50, top 0 + (99 - 0 - 50 + 1) / 2 = 25
        QTest::newRow("wide") << QSize(200, 100) << QRect(0, 0, 100, 100) << QRect(0, 25, 100, 50);
        // tall: width 30 * 100 / 120 = 25, left 10 + (109 - 10 - 25 + 1) / 2 = 47
        QTest::newRow("tall") << QSize(30, 120) << QRect(10, 0, 100, 100) << QRect(47, 0, 25, 100);
        // A picture as wide as it is high takes the whole target, even one that is not square: 7 x
        // 7 is drawn at 60 x 40.
        QTest::newRow("square") << QSize(7, 7) << QRect(5, 5, 60, 40) << QRect(5, 5, 60, 40);
    }
    void pictureButtonFitsThePicture()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, target);
        QFETCH(QRect, drawn);
        // The target goes in as inclusive edges: QRect(10, 0, 100, 100) has right() 109 and
        // bottom() 99, the values in the sums beside the rows.
        QCOMPARE(
            QLVButtonExtend::fittedRect(picture, target.left(), target.top(), target.right(), target.bottom()), drawn);
    }

    // Drawn as a user sees it: a 200 x 100 red picture in a 100 x 100 button over a blue ground.
    void pictureButtonPaints()
    {
        QLVButtonExtend button;
        button.setFixedSize(100, 100);
        button.setBackgroundColor(Qt::blue);
        // The 99s are inclusive edges too, so the target is the whole button. The picture is 50
        // high and covers rows 25 to 74; the probes below sit on both sides of each of these
        // limits and at the outer columns.
        QVERIFY(button.setImageData({ 0, 0, 99, 99, pngBytes(200, 100, Qt::red) }));
        const QImage shown = button.grab().toImage();
        QCOMPARE(shown.pixelColor(50, 24), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(50, 25), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(0, 50), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(99, 74), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(50, 75), QColor(Qt::blue));

        // Bytes that are no picture: false, and only the base look (no blue ground) is left.
        QVERIFY(!button.setImageData({ 0, 0, 99, 99, "GIF89a broken" }));
        QVERIFY(!button.hasPicture());
        const QImage plain = button.grab().toImage();
        QVERIFY(plain.pixelColor(50, 10) != QColor(Qt::blue));
        QVERIFY(plain.pixelColor(50, 50) != QColor(Qt::red));
    }

    void editorImageFolder()
    {
        // The literals are joined at compile time, so VIDORRA_STAGE_DIR must be defined as a
        // quoted string. The folder follows from the one set in initTestCase().
        QCOMPARE(videoEditImagePath(), QStringLiteral(VIDORRA_STAGE_DIR "/VEditSource"));
        // Qt gives a null pixmap and no error for a missing image, so a lost file would otherwise
        // show only as a blank button.
        QVERIFY(QFile::exists(videoEditImagePath() + QStringLiteral("/edit_background.png")));
        QVERIFY(QFile::exists(videoEditImagePath() + QStringLiteral("/add_watermark_image.png")));
        QVERIFY(QFile::exists(videoEditImagePath() + QStringLiteral("/delete_watermark_image.png")));
    }
};

// Creates the QApplication that widgets need. The class has Q_OBJECT in a .cpp file, so the
// generated .moc has to be included after it.
QTEST_MAIN(TestAudioTagForm)
#include "tst_AudioTagForm.moc"
