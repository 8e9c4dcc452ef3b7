// The library list (QHistoryListWgtEx: manager, models, delegate, edit settings, tags) over a
// generated library of 10 000 entries (70 % video, 20 % image, 10 % audio: tiny real files made
// by ffmpeg and linked under distinct names, a 60x45 JPEG thumbnail each) beside a plain
// QStandardItemModel + QSortFilterProxyModel + QTableView holding the same rows (name, info and
// size texts, thumbnail as icon). Prints, for both and as ratios: building, the tag reads apart
// (against a bare FFmpeg header read per file), each sort key, one search keystroke, painting
// page by page, memory per entry, dropping 1 000 missing entries (one save against one save
// per drop), and opening the library again and again: with every file as listed, with 100 files
// changed outside since they were listed, and from a library stored before modification times
// were kept (median, p99 and worst of the list's building, of the time until the check of the
// files has ended: every row shows its file and the library file holds it, and of the time until
// the changed files' thumbnails are made anew and named in the library file).
// Usage: bench_library [entries]  (needs an X display and ffmpeg)
#include "app/base/AppPaths.h"
#include "library/HistoryTexts.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "library/ui/QTableViewEx.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QApplication>
#include <QDateTime>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kThumbnails = 100;
constexpr int kSortRepeats = 3;
// Openings timed per case, and the files changed outside in the second case (each listed with
// the size and length it had before it was cut short).
constexpr int kOpenRuns = 9;
constexpr int kChangedFiles = 100;
constexpr quint64 kStaleSize = 1021696;
constexpr quint64 kStaleLength = 8000000;
const QSize kViewSize(420, 660);

struct Stats {
    double median = 0, p99 = 0, worst = 0, total = 0;
};

Stats statsOf(std::vector<double> times)
{
    Stats s;
    if (times.empty())
        return s;
    std::sort(times.begin(), times.end());
    auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * double(times.size() - 1) + 0.5))]; };
    s.median = at(0.5);
    s.p99 = at(0.99);
    s.worst = times.back();
    for (double t : times)
        s.total += t;
    return s;
}

// CPU time of the GUI thread: on a busy machine the wall-clock tail mostly measures waiting.
double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

bool ffmpeg(const QStringList &args)
{
    QProcess process;
    process.start("ffmpeg", QStringList { "-hide_banner", "-loglevel", "error", "-y" } + args);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

struct Sample {
    QString path;
    QString mediaType;
};

struct Library {
    QStringList paths, covers, mediaTypes;
    std::vector<quint64> times, sizes;
};

// Three tiny media files, linked under a distinct name for every entry; 100 thumbnails likewise.
bool makeLibrary(const QString &folder, int entries, Library *out)
{
    const QString video = folder + "/src.mp4", image = folder + "/src.png", audio = folder + "/src.mp3";
    if (!ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "1", "-pix_fmt", "yuv420p", video })
        || !ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", image })
        || !ffmpeg({ "-f", "lavfi", "-i", "sine=duration=1", "-metadata", "title=Bench tone", audio }))
        return false;
    QStringList thumbs;
    for (int i = 0; i < kThumbnails; ++i) {
        QImage picture(60, 45, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(i * 360 / kThumbnails, 160, 200));
        const QString path = QStringLiteral("%1/thumb%2.jpg").arg(folder).arg(i);
        if (!picture.save(path, "JPG", 85))
            return false;
        thumbs << path;
    }
    QDir().mkpath(folder + "/media");
    QRandomGenerator random(4242);
    for (int i = 0; i < entries; ++i) {
        const int kind = i % 10; // 7 video, 2 image, 1 audio
        const QString type = kind < 7 ? "Video" : (kind < 9 ? "Image" : "Audio");
        const QString source = kind < 7 ? video : (kind < 9 ? image : audio);
        const QString path = QStringLiteral("%1/media/%2_%3.%4")
                                 .arg(folder)
                                 .arg(random.bounded(2) ? "REC" : "rec")
                                 .arg(i, 5, 10, QLatin1Char('0'))
                                 .arg(QFileInfo(source).suffix());
        const QString cover = QStringLiteral("%1/media/thumb_%2.jpg").arg(folder).arg(i);
        if (::link(source.toUtf8().constData(), path.toUtf8().constData()) != 0
            || ::link(thumbs[i % kThumbnails].toUtf8().constData(), cover.toUtf8().constData()) != 0)
            return false;
        out->paths << path;
        out->covers << cover;
        out->mediaTypes << type;
        out->times.push_back(1600000000 + random.bounded(100000000));
        out->sizes.push_back(random.bounded(1u << 30));
    }
    return true;
}

// The library file as the program writes it: each entry with its file's size and modification
// time (none when not stamped, as a library stored before they were kept); with stale, every
// stale-th entry instead holds what its file was before it was cut short.
bool writeLibraryFile(const QString &file, const Library &library, int stale = 0, bool stamped = true)
{
    QHistoryManager manager;
    manager.setAutoSave(false);
    for (int i = 0; i < library.paths.size(); ++i) {
        const QFileInfo media(library.paths[i]);
        const bool cutShort = stale > 0 && i % stale == 0;
        auto *chunk = new QHistoryChunk;
        chunk->setValue("FilePath", library.paths[i]);
        chunk->setValue("CoverPath", library.covers[i]);
        chunk->setValue("MediaType", library.mediaTypes[i]);
        chunk->setValue("CreateTime", library.times[size_t(i)]);
        chunk->setValue("FileSize", cutShort ? kStaleSize : quint64(media.size()));
        if (stamped)
            chunk->setValue("ModifyTime", quint64(media.lastModified().toMSecsSinceEpoch()));
        chunk->setValue("Duration", cutShort ? kStaleLength : quint64(1000000));
        chunk->setValue("Width", 160);
        chunk->setValue("Height", 120);
        manager.chunks().push_back(chunk);
    }
    return manager.save(file);
}

// The plain table: the same file read into a DOM, one row of texts per entry.
struct PlainTable {
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    QTableView view;

    void load(const QString &file)
    {
        QFile in(file);
        QDomDocument document;
        if (!in.open(QIODevice::ReadOnly) || !document.setContent(&in))
            return;
        model.setColumnCount(2);
        const QDomNodeList items = document.documentElement().elementsByTagName("HISTORY_ITEM");
        for (int i = 0; i < items.size(); ++i) {
            const QDomElement e = items.at(i).toElement();
            auto *picture = new QStandardItem;
            picture->setIcon(QIcon(e.attribute("CoverPath")));
            auto *name = new QStandardItem(QFileInfo(e.attribute("FilePath")).fileName());
            name->setData(e.attribute("CreateTime").toULongLong(), Qt::UserRole + 1);
            name->setData(QFileInfo(e.attribute("FilePath")).fileName(), Qt::UserRole + 2);
            name->setData(e.attribute("FileSize").toULongLong(), Qt::UserRole + 3);
            name->setToolTip(durationText(e.attribute("Duration").toULongLong(), HistoryTextHoursMinutesSeconds) + " "
                + fileSizeText(e.attribute("FileSize").toULongLong(), HistoryTextSizeAuto));
            model.appendRow({ picture, name });
        }
        proxy.setSourceModel(&model);
        proxy.setDynamicSortFilter(true);
        proxy.setFilterKeyColumn(-1);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        view.setModel(&proxy);
        view.setIconSize(QSize(60, 45));
        // As the library shows its rows: no headers, so a page holds as many rows as ours.
        view.horizontalHeader()->hide();
        view.verticalHeader()->hide();
        view.setFrameShape(QFrame::NoFrame);
        view.verticalHeader()->setDefaultSectionSize(66);
        view.setColumnWidth(0, 80);
        view.horizontalHeader()->setStretchLastSection(true);
        proxy.setSortRole(Qt::UserRole + 1);
        proxy.sort(1, Qt::DescendingOrder);
    }
};

// Page by page to the end, painting each page at once; the milliseconds of every page (wall
// clock, and the GUI thread's CPU time into cpu).
std::vector<double> scrollPages(QAbstractItemView *view, std::vector<double> *cpu)
{
    std::vector<double> times;
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    for (;;) {
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = threadCpuMs();
        view->viewport()->repaint();
        cpu->push_back(threadCpuMs() - cpuStart);
        times.push_back(msSince(timer));
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + bar->pageStep());
    }
    return times;
}

void printRow(const char *what, double ours, double plain, double limit)
{
    std::printf("%-34s %10.1f %10.1f %7.2fx  (limit %.1fx) %s\n", what, ours, plain, plain > 0 ? ours / plain : 0.0,
        limit, plain > 0 && ours / plain <= limit ? "ok" : "OVER");
}

void printPages(const char *who, const Stats &s, int pages)
{
    std::printf("  %-6s pages %5d  median %.2f ms  p99 %.2f ms  worst %.2f ms\n", who, pages, s.median, s.p99, s.worst);
}

double bareHeaderReadMs(const QStringList &paths)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : paths) {
        AVFormatContext *context = nullptr;
        if (avformat_open_input(&context, path.toUtf8().constData(), nullptr, nullptr) == 0) {
            av_dict_get(context->metadata, "title", nullptr, 0);
            avformat_close_input(&context);
        }
    }
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    const int entries = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    QTemporaryDir home;
    // A home of its own, so the library file and the data folders are the benchmark's.
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QApplication app(argc, argv);
    setResourceFolder(QCoreApplication::applicationDirPath() + "/../stage");
    av_log_set_level(AV_LOG_QUIET);

    Library library;
    if (!makeLibrary(home.path(), entries, &library)) {
        std::fprintf(stderr, "cannot make the fixture library (ffmpeg?)\n");
        return 1;
    }
    const QString file = QHistoryListWgtEx::libraryFilePath();
    writeLibraryFile(file, library);
    std::printf("library: %d entries (70%% video, 20%% image, 10%% audio), file %.1f MB\n\n", entries,
        QFileInfo(file).size() / 1048576.0);
    std::printf("%-34s %10s %10s %8s\n", "", "ours ms", "plain ms", "ratio");

    // Tag reads apart: every audio entry, our reader against a bare header read.
    QStringList audio;
    for (int i = 0; i < library.paths.size(); ++i)
        if (library.mediaTypes[i] == "Audio")
            audio << library.paths[i];
    bareHeaderReadMs(audio); // warm the page cache for both
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : audio)
        QHistoryListWgtEx::readAudioTags(path);
    const double tagsMs = msSince(timer);
    const double bareMs = bareHeaderReadMs(audio);

    // Building: the list's constructor (load, existence checks, settings, tags, sort) less the tag
    // reads, against the plain table's load of the same file.
    const size_t heapBefore = heapInUse();
    timer.restart();
    auto *list = new QHistoryListWgtEx;
    const double buildMs = msSince(timer);
    const size_t heapList = heapInUse() - heapBefore;
    const size_t heapBeforePlain = heapInUse();
    timer.restart();
    auto *plain = new PlainTable;
    plain->load(file);
    const double plainBuildMs = msSince(timer);
    const size_t heapPlain = heapInUse() - heapBeforePlain;
    printRow("build (tag reads left out)", buildMs - tagsMs, plainBuildMs, 2.0);
    std::printf("  build with the tag reads: %.1f ms\n", buildMs);
    printRow("tag reads per audio file", tagsMs / audio.size(), bareMs / audio.size(), 1.5);
    std::printf(
        "  %d audio files: ours %.1f ms, bare FFmpeg header reads %.1f ms\n", int(audio.size()), tagsMs, bareMs);

    // Sorting by each key, in both orders. The fixture's files come in three sizes only: the
    // entries take sizes spread up to 1 GB, in both tables alike, so that sorting by size sorts.
    for (size_t i = 0; i < list->manager()->chunks().size(); ++i) {
        list->manager()->chunks()[i]->setValue("FileSize", library.sizes[i]);
        plain->model.item(int(i), 1)->setData(library.sizes[i], Qt::UserRole + 3);
    }
    const char *keyNames[] = { "sort by date", "sort by name", "sort by size" };
    for (int key = 0; key < 3; ++key) {
        std::vector<double> ours, theirs;
        for (int r = 0; r < kSortRepeats; ++r)
            for (bool ascending : { true, false }) {
                timer.restart();
                list->sortModel()->setSortKey(key);
                list->sortModel()->sort(1, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
                ours.push_back(msSince(timer));
                timer.restart();
                plain->proxy.setSortRole(Qt::UserRole + 1 + key);
                plain->proxy.sort(1, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
                theirs.push_back(msSince(timer));
            }
        printRow(keyNames[key], statsOf(ours).median, statsOf(theirs).median, 2.0);
    }
    {
        std::vector<double> ours;
        for (int r = 0; r < kSortRepeats; ++r) {
            timer.restart();
            list->sortBy(r % 3, r % 2);
            ours.push_back(msSince(timer));
        }
        std::printf("  sortBy as the dialog calls it (refresh, keep the current entry): median %.1f ms\n",
            statsOf(ours).median);
    }
    list->sortBy(0, false);

    // One search keystroke, then clearing it.
    {
        std::vector<double> ours, theirs;
        for (const char *text : { "r", "", "rec_0", "" }) {
            timer.restart();
            list->OnSearchString(text);
            ours.push_back(msSince(timer));
            timer.restart();
            plain->proxy.setFilterFixedString(text);
            theirs.push_back(msSince(timer));
        }
        printRow("search keystroke", statsOf(ours).median, statsOf(theirs).median, 2.0);
    }

    // Painting page by page. The first pass decodes every picture (both tables); the pictures of
    // recent pages then come from the pixmap cache.
    list->resize(kViewSize);
    list->show();
    plain->view.resize(kViewSize);
    plain->view.show();
    // Painting starts once the window manager has mapped both windows.
    QElapsedTimer exposure;
    exposure.start();
    while (exposure.elapsed() < 10000
        && !(list->windowHandle() && list->windowHandle()->isExposed() && plain->view.windowHandle()
            && plain->view.windowHandle()->isExposed()))
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<double> oursCpu, plainCpu;
        const std::vector<double> oursPages = scrollPages(list->view(), &oursCpu);
        const std::vector<double> plainPages = scrollPages(&plain->view, &plainCpu);
        const Stats o = statsOf(oursPages), p = statsOf(plainPages);
        const Stats oc = statsOf(oursCpu), pc = statsOf(plainCpu);
        std::printf("%s\n", pass == 0 ? "page paint, first pass (pictures decoded):" : "page paint, second pass:");
        printRow("  page paint CPU (median)", oc.median, pc.median, 2.0);
        printPages("ours", o, int(oursPages.size()));
        printPages("plain", p, int(plainPages.size()));
        printPages("ours cpu", oc, int(oursCpu.size()));
        printPages("plain cpu", pc, int(plainCpu.size()));
        std::printf("  ours under 16 ms a page (CPU p99): %s\n", oc.p99 < 16.0 ? "ok" : "OVER");
    }
    std::printf("\nmemory per entry: ours %.0f B (entry, edit settings, model), plain row %.0f B  (limit 4096 B) %s\n",
        double(heapList) / entries, double(heapPlain) / entries, double(heapList) / entries <= 4096 ? "ok" : "OVER");
    delete list;
    delete plain;

    // Opening the library, as the library window builds its list each time it opens: the list's
    // building (what the window waits for), timed as before the files were checked (the list
    // dropped at once); then, in runs of their own, the end of the check of the files on the
    // list's own thread (every row shows its file, and the library file holds it). Waiting in an
    // event loop between openings leaves the heap otherwise and would change the first figure.
    const int stale = std::max(1, entries / kChangedFiles);
    const QString changedCase = QStringLiteral("%1 files changed outside:").arg((entries + stale - 1) / stale);
    const struct {
        QString what;
        int changedEvery;
        bool stamped;
    } openCases[] = { { QStringLiteral("every file as listed:"), 0, true }, { changedCase, stale, true },
        { QStringLiteral("stored without file times:"), 0, false } };
    for (const auto &openCase : openCases) {
        std::vector<double> opens, checked, thumbnailed;
        int wrongRows = 0, oldThumbnails = 0;
        for (const bool waitForCheck : { false, true })
            for (int run = 0; run < kOpenRuns; ++run) {
                writeLibraryFile(file, library, openCase.changedEvery, openCase.stamped);
                timer.restart();
                auto *opened = new QHistoryListWgtEx;
                if (!waitForCheck) {
                    opens.push_back(msSince(timer));
                    delete opened;
                    continue;
                }
                // Timed as each end is announced; the rows are looked at once the thumbnails are made.
                QEventLoop loop;
                QObject::connect(
                    opened, &QHistoryListWgtEx::sigFilesChecked, &loop, [&] { checked.push_back(msSince(timer)); });
                QObject::connect(opened, &QHistoryListWgtEx::sigThumbnailsMade, &loop, [&] {
                    thumbnailed.push_back(msSince(timer));
                    loop.quit();
                });
                loop.exec();
                for (const QHistoryChunk *chunk : opened->manager()->chunks())
                    wrongRows += chunk->value("FileSize").toULongLong() != quint64(QFileInfo(chunk->filePath()).size())
                        || chunk->value("Duration").toULongLong() == kStaleLength;
                // The thumbnails of the changed files are made anew, in the data folder.
                for (int i = 0; i < library.paths.size(); i += std::max(1, openCase.changedEvery))
                    oldThumbnails += openCase.changedEvery > 0
                        && opened->manager()->chunks()[size_t(i)]->value("CoverPath").toString() == library.covers[i];
                delete opened;
            }
        const Stats s = statsOf(opens), c = statsOf(checked);
        std::printf("open, %-28s median %7.1f ms  p99 %7.1f ms  worst %7.1f ms  (%d runs)\n", qPrintable(openCase.what),
            s.median, s.p99, s.worst, kOpenRuns);
        const Stats t = statsOf(thumbnailed);
        std::printf(
            "  until the files are checked:     median %7.1f ms  p99 %7.1f ms  worst %7.1f ms  rows left wrong: %d\n",
            c.median, c.p99, c.worst, wrongRows);
        std::printf("  until the thumbnails are made:   median %7.1f ms  p99 %7.1f ms  worst %7.1f ms  thumbnails left "
                    "old: %d\n",
            t.median, t.p99, t.worst, oldThumbnails);
    }

    // Dropping 1 000 missing entries: the list saves once after the drops; one save per drop is
    // what every removal would cost without that.
    if (qEnvironmentVariableIsSet("BENCH_LIBRARY_NO_DROPS"))
        return 0;
    const int missing = std::min(1000, entries / 10);
    for (int i = 0; i < missing; ++i)
        QFile::remove(library.paths[i * (entries / missing)]);
    writeLibraryFile(file, library);
    timer.restart();
    auto *again = new QHistoryListWgtEx;
    const double dropOnceMs = msSince(timer);
    const int left = again->manager()->count();
    delete again;
    writeLibraryFile(file, library);
    // A save per drop rewrites the whole file each time: timed over the first 100 drops.
    QHistoryManager perDrop;
    perDrop.load(file, true);
    std::vector<QHistoryChunk *> gone;
    for (QHistoryChunk *chunk : perDrop.chunks())
        if (!QFile::exists(chunk->filePath()))
            gone.push_back(chunk);
    const size_t timedDrops = std::min<size_t>(100, gone.size());
    timer.restart();
    for (size_t i = 0; i < timedDrops; ++i)
        perDrop.removeChunk(gone[i], true);
    const double perDropMs = msSince(timer) / double(std::max<size_t>(1, timedDrops));
    std::printf("dropping %d missing entries: the whole list build with one save after the drops %.1f ms (%d left);\n"
                "  a save per drop costs %.1f ms a drop, %.1f s for all %d\n",
        missing, dropOnceMs, left, perDropMs, perDropMs * missing / 1000.0, missing);
    return 0;
}
