// The chroma-key stage of the webcam pipeline: each picture is fed through the engine's
// single-frame keyer, which makes the key colour (a green screen) transparent.
#pragma once

#include "engine/Guarded.h"
#include "record/QueueProcessThread.h"
#include "record/base/CameraInfo.h"
#include "record/base/QKeyColorSetting.h"

#include <atomic>

struct nxc_player;
struct nxc_track;

// A 0-100 value as the keyer takes it: the value in the low byte, four times it (at most 255) in
// the two middle bytes, 0x80 on top.
quint32 packedKeyWord(int value);

class QImageExtraProcess : public QueueProcessThread {
    Q_OBJECT
public:
    QImageExtraProcess(int width, int height, QObject *parent = nullptr);
    ~QImageExtraProcess() override;

    void setCameraSettings(const CameraSettings &settings);
    void setKeyColorSetting(const QKeyColorSetting &setting);
    void setActive(bool active);
    // The per-picture step: keyed in place while active, left exactly as it came while not.
    virtual void processImage(QImage &image);

    // The mean colour (0xRRGGBB) of a one-pixel ring `inset` pixels inside the picture's border;
    // 0 for a null picture or one too small to hold the ring.
    static quint32 autoKeyColor(const QImage &picture, int inset, int thickness);
    // The ring's pixel count, 2t(W + H - 4n - 2) + 4; 0 or less when the picture is too small.
    static qint64 ringPixelCount(int width, int height, int inset, int thickness);

protected:
    bool processItem(QImage &image) override;

private:
    // The engine's keyer and the key it applies; a picture is keyed under its lock, so a change
    // of size or key waits for the picture in hand.
    struct Keyer {
        nxc_player *player = nullptr;
        nxc_track *track = nullptr;
        int mode = 1;
        quint32 keyColor = 0xFF000000;
        quint32 thicknessWord = 5;
        quint32 toleranceWord = 100;
    };
    static void setFrameSize(Keyer &keyer, int width, int height);
    static void feedImage(Keyer &keyer, const QImage &image);

    std::atomic<bool> m_active { true };
    Guarded<Keyer> m_keyer;
};
