// Tag items and their texts: measuring, genre references, the byte encodings, picture
// recognition, the step before a save and the comment language.
#include "edit/CTagItemList.h"
#include "edit/TagGenres.h"
#include "edit/TagLanguage.h"
#include "edit/TagPicture.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

// Checks tag items from entry to save: texts, binary values and genres go into a CTagItemList, are
// read back by index, and prepareForSave then thins the list. Beside that it tests the genre,
// encoding, picture and locale functions directly. Table-driven tests get their rows from a
// matching _data slot, and the helpers here convert between QString and UTF-16 strings and build
// image files in memory. Tests build their own lists, so the only state that outlasts a test is
// the environment changed by the locale test.
QString toQ(const std::u16string &text)
{
    return QString::fromUtf16(text.data(), int(text.size()));
}

// The cast is needed because utf16() yields unsigned short units. The result is a copy, so it
// stays valid after the QString is gone.
std::u16string fromQ(const QString &text)
{
    return std::u16string(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
}

// Returns a complete encoded image file, so the picture tests need no files on disk. The fill
// matters because a new QImage has uninitialised pixels.
QByteArray imageBytes(const char *format, int width, int height, QImage::Format pixels)
{
    QImage image(width, height, pixels);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

// Qt Test finds the tests through the meta-object, so they must stay private slots. A slot X with
// a companion X_data runs once per row.
class TestTagItems : public QObject {
    Q_OBJECT
private slots:
    void addMeasuresText()
    {
        CTagItemList list;
        char16_t text[50] = u"abc";
        // Sizes are in bytes: the 50 units make 100, and the text is measured up to its zero,
        // giving 3 units or 6 bytes. The third argument, 0 here, marks the value as text rather
        // than binary. The result is the new item's index.
        QCOMPARE(list.add(TagFormatApe, TagKindTitle, 0, 100, text), 0);
        QCOMPARE(list.at(0).length, 6);
        QCOMPARE(toQ(list.at(0).text()), QString("abc"));
        QCOMPARE(list.add(TagFormatApe, TagKindTitle, 0, 0, text), -1);
        const char16_t startsEmpty[10] = u"\0abc"; // all 20 bytes readable
        QCOMPARE(list.add(TagFormatApe, TagKindTitle, 0, 20, startsEmpty), -1); // measures to nothing
        const uint8_t raw[] = { 1, 0, 0, 2 };
        QCOMPARE(addBinaryItem(TagFormatApe, list, TagKindPicture, 4, raw), 0);
        QCOMPARE(list.at(1).length, 4);
        QCOMPARE(list.at(1).data[5], uint8_t(0)); // three zero bytes behind every value
        QCOMPARE(list.removeAt(2), -1);
        // 147 is the highest index accepted. The refused 148 adds nothing, so SynthPop lands at
        // index 2.
        QCOMPARE(addGenreItem(148, list, TagFormatApe), -1);
        QCOMPARE(addGenreItem(147, list, TagFormatApe), 0);
        QCOMPARE(toQ(list.at(2).text()), QString("SynthPop"));
        QCOMPARE(addNumberPairItem(3, 12, list, TagFormatApe, TagKindTrack), 0);
        QCOMPARE(toQ(list.at(3).text()), QString("3/12"));
        QCOMPARE(list.removeAt(0), 0);
        QCOMPARE(list.count(), 3);
    }

    void expandsGenreReferences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("number") << "(17)"
                                << "Rock";
        QTest::newRow("number and refinement") << "(4)Eurodisco"
                                               << "Disco Eurodisco";
        QTest::newRow("plain name") << "Rock"
                                    << "Rock";
        // A doubled bracket stands for one literal bracket, and what follows is not read as a
        // reference.
        QTest::newRow("escaped bracket") << "((70s)"
                                         << "(70s)";
        // Adjacent references end up two spaces apart, whereas a refinement follows its genre
        // after one.
        QTest::newRow("two numbers") << "(17)(18)"
                                     << "Rock  Techno";
        QTest::newRow("remix and cover") << "(RX)(CR)"
                                         << "Remix  Cover";
        QTest::newRow("number too large") << "(1234)"
                                          << "(1234)";
        QTest::newRow("unclosed") << "(12abc"
                                  << "(12abc";
        QTest::newRow("empty brackets") << "()"
                                        << "()";
    }

    void expandsGenreReferences()
    {
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        QCOMPARE(toQ(expandGenreReferences(fromQ(text))), expanded);
        CTagItemList list; // genre items are expanded as they enter a list
        QCOMPARE(addWideTextItem(list, TagFormatId3v2, TagKindGenre, fromQ(text)), 0);
        QCOMPARE(toQ(list.at(0).text()), expanded);
    }

    // Matching ignores case but does not trim, so a trailing space makes the name unknown.
    void findsGenres()
    {
        QCOMPARE(findGenreIndex(u"rock"), 17);
        QCOMPARE(findGenreIndex(u"Blues"), 0);
        QCOMPARE(findGenreIndex(u"SYNTHPOP"), 147);
        QCOMPARE(findGenreIndex(u"Rock "), -1);
        QCOMPARE(QString(id3GenreNames[20]), QString("Alternative"));
    }

    void decodesText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The enum travels as int, a type Qt Test already handles, and decodesText casts it back.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("text");
        QTest::newRow("detect utf-8") << QByteArray("Caf\xc3\xa9") << int(TextSourceDetect) << QString("Café");
        QTest::newRow("detect falls back to ansi") << QByteArray("Caf\xe9") << int(TextSourceDetect) << QString("Café");
        // Detection refuses this sequence although it is valid UTF-8, so its four bytes become
        // four separate characters. With TextSourceUtf8 the same bytes decode to one.
        QTest::newRow("detect rejects four-byte sequences") << QByteArray("\xf0\x9f\x8e\xb5") << int(TextSourceDetect)
                                                            << QString::fromUtf8("\xc3\xb0\xc5\xb8\xc5\xbd\xc2\xb5");
        QTest::newRow("ansi copyright sign") << QByteArray("\xa9") << int(TextSourceAnsi) << QString("©");
        QTest::newRow("ansi euro and quotes") << QByteArray("\x80\x93\x94") << int(TextSourceAnsi) << QString("€“”");
        // Windows-1252 assigns no character to 0x81, so the byte passes through as U+0081.
        QTest::newRow("ansi undefined byte") << QByteArray("a\x81") << int(TextSourceAnsi) << QString("a\u0081");
        // The explicit length is needed because QByteArray would otherwise end the literal at its
        // first zero.
        QTest::newRow("ansi stops at zero") << QByteArray("ab\0cd", 5) << int(TextSourceAnsi) << QString("ab");
        QTest::newRow("utf-8 four bytes")
            << QByteArray("\xf0\x9f\x8e\xb5") << int(TextSourceUtf8) << QString::fromUtf8("\xf0\x9f\x8e\xb5");
        QTest::newRow("utf-8 damaged") << QByteArray("a\xc3") << int(TextSourceUtf8) << QString("a\ufffd");
        QTest::newRow("utf-16le") << QByteArray("h\0i\0\0\0x\0", 8) << int(TextSourceUtf16Le) << QString("hi");
        QTest::newRow("utf-16be") << QByteArray("\0h\0\xe9", 4) << int(TextSourceUtf16Be) << QString("hé");
        QTest::newRow("empty") << QByteArray() << int(TextSourceDetect) << QString();
    }

    void decodesText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, source);
        QFETCH(QString, text);
        const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
        QCOMPARE(toQ(decodeTagText(data, size_t(bytes.size()), TextSource(source))), text);
    }

    void encodesText()
    {
        QCOMPARE(QByteArray::fromStdString(encodeWideText(u"Café €", WideTextAnsi)), QByteArray("Caf\xe9 \x80"));
        // A character without an ANSI equivalent becomes one question mark.
        QCOMPARE(QByteArray::fromStdString(encodeWideText(u"Ж and ♪", WideTextAnsi)), QByteArray("? and ?"));
        QCOMPARE(QByteArray::fromStdString(encodeWideText(u"Café", WideTextUtf8)), QByteArray("Caf\xc3\xa9"));
        QCOMPARE(
            QByteArray::fromStdString(encodeWideText(std::u16string(u"ab\0cd", 5), WideTextUtf8)), QByteArray("ab"));
        // Empty input counts as detectable, while a lead byte without its continuation does not.
        QVERIFY(isDetectableUtf8(reinterpret_cast<const uint8_t *>(""), 0));
        QVERIFY(!isDetectableUtf8(reinterpret_cast<const uint8_t *>("\xc3"), 1));
    }

    void recognisesPictures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("recognised");
        // RGB32 has no alpha, so the PNG is written with 24 bits per pixel; ARGB32 in the next row
        // gives 32.
        QTest::newRow("png rgb") << imageBytes("PNG", 24, 16, QImage::Format_RGB32) << "image/png" << 24 << 16 << 24
                                 << true;
        QTest::newRow("png rgba") << imageBytes("PNG", 5, 7, QImage::Format_ARGB32) << "image/png" << 5 << 7 << 32
                                  << true;
        QTest::newRow("jpeg") << imageBytes("JPG", 33, 21, QImage::Format_RGB32) << "image/jpeg" << 33 << 21 << 24
                              << true;
        QTest::newRow("bmp") << imageBytes("BMP", 10, 3, QImage::Format_RGB32) << "image/bmp" << 10 << 3 << 24 << true;
        // After the six signature bytes come width and height, low byte first: 0a 00 is 10 and 05
        // 00 is 5. The low three bits of 0xf2 are 2, and one more gives the depth 3.
        QTest::newRow("gif") << QByteArray("GIF89a\x0a\x00\x05\x00\xf2", 11) << "image/gif" << 10 << 5 << 3 << true;
        // An unrecognised picture still reports image/jpeg, so callers must test the type, not the
        // MIME string.
        QTest::newRow("unknown") << QByteArray("RIFF....WEBP") << "image/jpeg" << 0 << 0 << 0 << false;
        QTest::newRow("too short") << QByteArray("\xff\xd8\xff") << "image/jpeg" << 0 << 0 << 0 << false;
    }

    void recognisesPictures()
    {
        QFETCH(QByteArray, bytes);
        const TagPictureInfo info
            = detectTagPicture(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        QTEST(QString(info.mimeType), "mime");
        QTEST(info.width, "width");
        QTEST(info.height, "height");
        QTEST(info.depth, "depth");
        QTEST(info.type != TagPictureUnknown, "recognised");
    }

    // An unusable picture must not count as the first of its kind, or the PNG added later would be
    // lost. Surviving items keep their order.
    void preparationKeepsTheFirstValueOfEachWrittenKind()
    {
        CTagItemList list;
        const QByteArray png = imageBytes("PNG", 4, 4, QImage::Format_RGB32);
        addWideTextItem(list, TagFormatId3v1, TagKindArtist, u"First");
        addBinaryItem(TagFormatId3v1, list, TagKindPicture, 3, "\xff\xd8\xff"); // too short to be a picture
        addWideTextItem(list, TagFormatId3v1, TagKindArtist, u"Second");
        addWideTextItem(list, TagFormatId3v1, TagKindComposer, u"Not in ID3v1");
        addBinaryItem(TagFormatId3v1, list, TagKindPicture, png.size(), png.constData());
        addWideTextItem(list, TagFormatId3v1, TagKindTitle, u"Title");
        // prepareForSave changes the list in place, so the second set of kinds needs a copy taken
        // beforehand.
        CTagItemList copy;
        for (int i = 0; i < list.count(); ++i)
            copy.add(list.at(i).format, list.at(i).kind, list.at(i).isBinary, list.at(i).length, list.at(i).data.get());

        // Composer and picture are not in this set and the second artist is a duplicate, leaving
        // artist and title.
        list.prepareForSave(kId3v1Kinds);
        QCOMPARE(list.count(), 2);
        QCOMPARE(toQ(list.at(0).text()), QString("First"));
        QCOMPARE(list.at(1).kind, int(TagKindTitle));

        copy.prepareForSave(kCommonKinds);
        QCOMPARE(copy.count(), 3);
        QCOMPARE(copy.at(1).kind, int(TagKindPicture));
        // The length shows that the PNG survived, not the three-byte value ahead of it.
        QCOMPARE(copy.at(1).length, png.size());
    }

    // The codes mix ISO 639-2 variants: ger and fre are bibliographic, ell is terminological.
    // Replacing the table with one uniform list would break rows here.
    void commentLanguageComesFromTheLocale_data()
    {
        QTest::addColumn<QByteArray>("locale");
        QTest::addColumn<QString>("code");
        QTest::newRow("german") << QByteArray("de_DE.UTF-8") << "ger";
        QTest::newRow("english") << QByteArray("en_GB") << "eng";
        QTest::newRow("french") << QByteArray("FR") << "fre";
        QTest::newRow("greek") << QByteArray("el_GR.UTF-8") << "ell";
        QTest::newRow("serbian") << QByteArray("sr_RS@latin") << "scc";
        QTest::newRow("croatian") << QByteArray("hr_HR") << "scr";
        QTest::newRow("japanese") << QByteArray("ja_JP.eucJP") << "jpn";
        QTest::newRow("c locale") << QByteArray("C.UTF-8") << "";
        // A three-letter language must not be cut to its first two letters, which would turn fil
        // into fi, Finnish.
        QTest::newRow("not in the table") << QByteArray("fil_PH") << "";
    }

    void commentLanguageComesFromTheLocale()
    {
        QFETCH(QByteArray, locale);
        // Both variables outrank LANG, so a value inherited from the developer's shell would hide
        // the row's locale.
        qunsetenv("LC_ALL");
        qunsetenv("LC_MESSAGES");
        qputenv("LANG", locale);
        QTEST(QString::fromStdString(defaultCommentLanguage()), "code");
        // With LANG still set to the row's locale, LC_ALL must win, so each row ends in dut.
        qputenv("LC_ALL", "nl_NL");
        QCOMPARE(QString::fromStdString(defaultCommentLanguage()), QString("dut"));
        qunsetenv("LC_ALL");
    }
};

// A QCoreApplication is enough because QImage works without a GUI application. The moc include
// below is required since the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestTagItems)
#include "tst_TagItems.moc"
