// Pictures whose memory comes back for the next picture once every copy of them is gone. A camera
// picture is megabytes, and fresh memory is paid for page by page when it is first written: on a
// busy machine that costs several times the work done on the pixels. A stage that makes one
// picture after another takes them from here, and keeps the pages of a few.
//
// The memory is handed back by whichever thread drops the last copy, under the keeper's lock, and
// taken again under that lock: the next writer is ordered after every reader of the old pixels.
#pragma once

#include <QImage>

#include <memory>

class RecycledPictures {
public:
    // At most `keep` free pictures' memory is held; more is freed when handed back.
    explicit RecycledPictures(int keep = 4);
    ~RecycledPictures();
    RecycledPictures(const RecycledPictures &) = delete;
    RecycledPictures &operator=(const RecycledPictures &) = delete;

    // A picture of that size and 32-bit format with undefined pixels, in kept memory when some
    // of the size is free. Null for an empty size. Pictures may outlive the keeper.
    QImage take(const QSize &size, QImage::Format format);
    // How many pictures' memory is free to be taken again.
    int freeCount() const;

    struct Keeper;

private:
    std::shared_ptr<Keeper> m_keeper;
};
