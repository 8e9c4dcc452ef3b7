// The shared value lists of the format catalogue, addressed by kind. The holder owns every entry;
// codec entries of the presets point into these lists.
#pragma once

#include "format/FormatParams.h"

#include <QList>

class QXMLElement;

namespace MEDIA_FORMAT {

class FormatValueLists {
public:
    enum Kind {
        VideoBitRates = 1,
        AudioBitRates = 2,
        Resolutions = 3,
        SampleRates = 4,
        FrameRates = 5,
        VideoCodecs = 6,
        AudioCodecs = 7,
        ChannelLayouts = 8,
    };

    FormatValueLists() = default;
    ~FormatValueLists();
    FormatValueLists(const FormatValueLists &) = delete;
    FormatValueLists &operator=(const FormatValueLists &) = delete;

    // The list of a kind (1 to 8); null for any other kind.
    QList<QMediaFormatsParam *> *list(int kind);
    // The first entry of a kind with exactly this name; null for an empty name or unknown kind.
    QMediaFormatsParam *find(const QString &name, int kind) const;
    void clear(int kind);
    // Reads the value-list sections of a parsed catalogue; the codec lists keep what they hold
    // and are filled from the built-in tables only when empty.
    void load(const QXMLElement *root);
    // Appends the built-in video (true) or audio (false) codec table to kind 6 or 7.
    void fillCodecs(bool video);

    // Typed look-ups for the reader and the encoder panels.
    CodecParam *findCodec(const QString &tag, bool video) const;
    QResolutionsParam *findResolution(const QString &name) const;
    ChannelsParam *findChannels(const QString &name) const;
    FrameRateParam *findFrameRates(const QString &name) const;

private:
    static constexpr int kKinds = 8;
    QList<QMediaFormatsParam *> m_lists[kKinds];
};

} // namespace MEDIA_FORMAT
