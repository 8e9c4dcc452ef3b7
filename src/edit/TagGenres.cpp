/*
 * Turns genre text into list numbers and genre numbers back into names, both over one constant
 * table whose row position is the genre number. Looking up a name scans the table from the start,
 * while expanding references indexes it directly. Neither function keeps state, so calls may come
 * in any order.
 */
#include "edit/TagGenres.h"

#include <cstring>

// A row's position is its number in files, so rows must not be sorted, removed or inserted, and
// the spellings are the ones matched and written. With fewer rows than kId3GenreCount the last
// pointers would be null, and findGenreIndex would pass them to strlen.
const char *const id3GenreNames[kId3GenreCount] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "Alternative Rock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native US",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebob",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychedelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tango",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Rhytmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "Acapella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary C",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Thrash Metal",
    "Anime",
    "JPop",
    "SynthPop",
};

namespace {

// Folds A to Z alone, independent of the locale; other characters must match exactly.
char16_t lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

void appendName(std::u16string &out, const char *name)
{
    if (!out.empty())
        out += u' ';
    for (const char *p = name; *p; ++p)
        out += char16_t(uint8_t(*p));
    out += u' ';
}

} // namespace

int findGenreIndex(const std::u16string &text)
{
    for (int i = 0; i < kId3GenreCount; ++i) {
        const char *name = id3GenreNames[i];
        // The names are plain ASCII, so their byte count can be compared with a count of UTF-16
        // units.
        if (text.size() != std::strlen(name))
            continue;
        size_t k = 0;
        while (k < text.size() && lower(text[k]) == lower(char16_t(uint8_t(name[k]))))
            ++k;
        if (k == text.size())
            return i;
    }
    return -1;
}

// Makes one pass from left to right and does not scan inserted text again. "(17)" becomes "Rock",
// while a bare "17" is copied unchanged.
std::u16string expandGenreReferences(const std::u16string &text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != u'(') {
            out += text[i++];
            continue;
        }
        // Must come before the reference tests: "((17)" yields "(" and then the plain text "17)",
        // so the result is "(17)" and not a genre name.
        if (text.compare(i, 2, u"((") == 0) {
            out += u'(';
            i += 2;
            continue;
        }
        if (text.compare(i, 4, u"(RX)") == 0 || text.compare(i, 4, u"(CR)") == 0) {
            appendName(out, text[i + 1] == u'R' ? "Remix" : "Cover");
            i += 4;
            continue;
        }
        size_t k = i + 1;
        int number = 0;
        // Stopping once the number reaches the genre count keeps it from overflowing on long digit
        // runs. "(1480)" stops at 148 with a digit still ahead, so it fails the test below and
        // stays as text.
        while (k < text.size() && text[k] >= u'0' && text[k] <= u'9' && number < kId3GenreCount)
            number = number * 10 + (text[k++] - u'0');
        if (k > i + 1 && k < text.size() && text[k] == u')' && number < kId3GenreCount) {
            appendName(out, id3GenreNames[number]);
            i = k + 1;
            continue;
        }
        // Not a reference: the bracket stands as it is.
        out += text[i++];
    }
    // Takes off one blank at most, whether appendName put it there or the input ended with it.
    if (!out.empty() && out.back() == u' ')
        out.pop_back();
    return out;
}
