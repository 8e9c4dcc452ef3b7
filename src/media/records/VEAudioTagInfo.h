// The audio tags of one media file as they travel with an edit and with a conversion job.
#pragma once

#include <QMetaType>

#include <cstdint>

#include <string>

// The fourteen tag texts, UTF-8 bytes, in the order of their keys; "cover_image" holds the raw
// bytes of the cover picture.
struct VEAudioTagTexts {
    static constexpr int Count = 14;

    std::string title;
    std::string artist;
    std::string albumArtist;
    std::string composer;
    std::string album;
    std::string genre;
    std::string track;
    std::string year;
    std::string date;
    std::string grouping;
    std::string comment;
    std::string disc;
    std::string copyright;
    std::string coverImage;

    // The tag key of each text ("title" ... "cover_image") and the text itself, by index 0..13.
    static const char *keyAt(int index);
    std::string &textAt(int index);
    const std::string &textAt(int index) const;

    void clearTexts();
};

struct VEAudioTagInfo : VEAudioTagTexts {
    // Every text (and the cover) known: as a record read from its file holds them.
    static constexpr uint32_t AllKnown = (1u << Count) - 1;

    int coverSize = 0; // byte count of coverImage
    bool flag = false;
    // The texts, by index, whose value is known: read from the file, or given by the user. A save
    // writes those (an empty one removes the file's tag) and leaves every other tag of the file as
    // the file holds it: a record whose file was never read erases nothing it did not read.
    uint32_t known = 0;

    bool knows(int index) const { return known & (1u << index); }
    void clear();
};

Q_DECLARE_METATYPE(VEAudioTagInfo)
