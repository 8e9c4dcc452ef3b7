// A 1000x600 table of ours (details model, sort proxy, control delegate: check column, two
// text columns, 60x45 JPEG thumbnails from 100 files, three cell buttons, grid lines, rounded
// row ends) beside a plain QTableView over QSortFilterProxyModel over QStandardItemModel with
// the same texts and thumbnails as icons, both over 10 000 rows. Prints, for both and as
// ratios: sorting by a text column in both orders, a fixed-string filter typed letter by
// letter, and the viewport repaint after each page step through all rows.
// Usage: bench_itemviews [rows]  (needs an X display; run under tests/harness/run-in-harness.sh)
#include "ui/itemdata/IBaseChunk.h"
#include "ui/itemviews/QBaseDetailsModel.h"
#include "ui/itemviews/QLVBaseSortModel.h"
#include "ui/itemviews/QLVBaseStyleDelegate.h"
#include "ui/itemviews/QLVStyleButton.h"
#include "ui/itemviews/QLVTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kThumbnails = 100;
constexpr int kRowHeight = 50;
// Two orders make 10 timings per table; the sort title printed in main says "5 times each" as
// fixed text and must follow a change here.
constexpr int kSortRepeats = 5;
const QSize kViewSize(1000, 600);
// makeTexts draws with bounded(16), so the list must keep at least 16 words.
const char *const kWords[] = { "harbour", "Meadow", "orbit", "Lantern", "quartz", "ember", "Willow", "cobalt",
    "saffron", "Tundra", "velvet", "zephyr", "Anchor", "bramble", "Cinder", "delta" };

struct Stats {
    double median = 0;
    double p95 = 0;
    double p99 = 0;
    double worst = 0;
    double total = 0;
};

Stats statsOf(std::vector<double> times)
{
    Stats s;
    if (times.empty())
        return s;
    std::sort(times.begin(), times.end());
    // Takes the nearest rank. With 10 timings the median is element 5, and both 0.95 and 0.99 give
    // element 9, so p95, p99 and worst are then the same number.
    auto at = [&](double q) { return times[std::min(times.size() - 1, size_t(q * (times.size() - 1) + 0.5))]; };
    s.median = at(0.5);
    s.p95 = at(0.95);
    s.p99 = at(0.99);
    s.worst = times.back();
    for (double t : times)
        s.total += t;
    return s;
}

double msSince(const QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// CPU time of the GUI thread: on a busy machine the wall-clock tail mostly measures waiting.
double threadCpuMs()
{
    // The clock counts the calling thread alone, so both readings of a difference must be made on
    // the GUI thread.
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double loadAverage()
{
    double load[1] = { 0 };
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Column 0: check and name; 1: kind; 2: thumbnail; 3: buttons.
class BenchModel : public QBaseDetailsModel {
public:
    BenchModel() { setHeaderLabels({ "Name", "Kind", "Thumbnail", "Actions" }); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Relies on the base model keeping the record's address in the index. An invalid index
        // gives null and falls through to the base class.
        const auto *record = index.isValid() ? static_cast<const IBaseChunk *>(index.internalPointer()) : nullptr;
        if (record && role == Qt::DisplayRole) {
            if (index.column() == 0)
                return record->name();
            if (index.column() == 1)
                return record->userText1();
            return QVariant();
        }
        if (record && role == Qt::DecorationRole && index.column() == 2)
            return record->image();
        return QBaseDetailsModel::data(index, role);
    }
};

// Returns an empty string when all files are written, otherwise the path that failed; the paths go
// into the list in the order of their numbers.
QString makeThumbnails(const QString &folder, QStringList *paths)
{
    for (int i = 0; i < kThumbnails; ++i) {
        QImage image(60, 45, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor::fromHsv(i * 360 / kThumbnails, 160, 200));
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i));
        painter.end();
        const QString path = QStringLiteral("%1/thumb%2.jpg").arg(folder).arg(i);
        if (!image.save(path, "JPG", 85))
            return path;
        paths->append(path);
    }
    return QString();
}

struct Texts {
    QString name;
    QString kind;
};

std::vector<Texts> makeTexts(int rows)
{
    // The fixed seed gives the same rows on every run, so figures of different runs compare, and
    // both tables are filled from the one list.
    QRandomGenerator random(12345);
    std::vector<Texts> texts;
    texts.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        const QString a = kWords[random.bounded(16)];
        const QString b = kWords[random.bounded(16)];
        texts.push_back({ QStringLiteral("%1 %2 %3").arg(a, b).arg(random.bounded(100000)),
            QStringLiteral("%1 recording, %2 s").arg(b).arg(random.bounded(3600)) });
    }
    return texts;
}

void settle(QWidget *widget)
{
    widget->show();
    // Layout, first painting and the events they post are worked off here, so they do not fall
    // into the first timing.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
}

// Times a sort of the text column in both orders, kSortRepeats times each.
Stats timeSort(QTableView *view, int column)
{
    std::vector<double> times;
    for (int i = 0; i < kSortRepeats; ++i) {
        for (Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
            QElapsedTimer timer;
            timer.start();
            // Only this call is on the clock. Painting that it schedules is done by processEvents
            // below, so that it does not spill into the next timing either.
            view->sortByColumn(column, order);
            times.push_back(msSince(timer));
            QApplication::processEvents();
        }
    }
    return statsOf(times);
}

// Gives setFilter the growing starts of the pattern and then the shrinking ones: for "Meadow" M,
// Me and so on to the whole word, then Meado back to the empty string, 12 timings. The last call
// leaves the table with an empty filter, which the page steps afterwards need to pass through all
// rows.
template <class SetFilter> Stats timeFilter(const QString &pattern, SetFilter setFilter)
{
    std::vector<double> times;
    for (int length = 1; length <= pattern.size(); ++length) {
        QElapsedTimer timer;
        timer.start();
        setFilter(pattern.left(length));
        times.push_back(msSince(timer));
        QApplication::processEvents();
    }
    for (int length = pattern.size() - 1; length >= 0; --length) {
        QElapsedTimer timer;
        timer.start();
        setFilter(pattern.left(length));
        times.push_back(msSince(timer));
        QApplication::processEvents();
    }
    return statsOf(times);
}

// Repaints the viewport after every page step from the top to the bottom.
Stats timePages(QTableView *view, int *steps, Stats *cpu)
{
    std::vector<double> cpuTimes;
    QScrollBar *bar = view->verticalScrollBar();
    bar->setValue(0);
    QApplication::processEvents();
    // An untimed first painting at the top, so that one-time work for the first page is not
    // counted.
    view->viewport()->repaint();
    std::vector<double> times;
    // The scroll bar stops at its maximum, which ends the loop; a table that fits its view gives
    // no steps and all-zero figures.
    while (bar->value() < bar->maximum()) {
        // The step is taken before either clock starts, so the cost of scrolling itself is left
        // out.
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QElapsedTimer timer;
        const double cpuStart = threadCpuMs();
        timer.start();
        // repaint paints before it returns, whereas update would only post a request and the clock
        // would stop too early.
        view->viewport()->repaint();
        times.push_back(msSince(timer));
        cpuTimes.push_back(threadCpuMs() - cpuStart);
        QApplication::processEvents();
    }
    *steps = int(times.size());
    *cpu = statsOf(cpuTimes);
    return statsOf(times);
}

void printStats(const char *what, const Stats &ours, const Stats &plain)
{
    std::printf("  %s\n", what);
    std::printf("    ours : median %7.3f ms  p95 %7.3f  p99 %7.3f  worst %7.3f  total %8.2f ms\n", ours.median,
        ours.p95, ours.p99, ours.worst, ours.total);
    std::printf("    plain: median %7.3f ms  p95 %7.3f  p99 %7.3f  worst %7.3f  total %8.2f ms\n", plain.median,
        plain.p95, plain.p99, plain.worst, plain.total);
}

bool verdict(const char *what, bool met)
{
    std::printf("  %-58s %s\n", what, met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::max(100, atoi(argv[1])) : 10000;
    // Deleted with its files at the end of main, so the thumbnails and the strip stay on disk
    // through all measurements.
    QTemporaryDir folder;
    QStringList thumbnails;
    const QString failed = makeThumbnails(folder.path(), &thumbnails);
    if (!failed.isEmpty()) {
        std::fprintf(stderr, "cannot write the thumbnail %s\n", qPrintable(failed));
        return 1;
    }
    const std::vector<Texts> texts = makeTexts(rows);

    // Ours: records, details model, sort proxy, control delegate with three per-row buttons.
    std::vector<std::unique_ptr<IBaseChunk>> owned;
    // Plain pointers to the records held by owned, which is declared before the model and the view
    // and so is destroyed after them.
    QBaseDetailsModel::Records records;
    const QString stripPath = folder.path() + "/strip.png";
    {
        QImage strip(80, 18, QImage::Format_ARGB32);
        strip.fill(QColor(90, 90, 90));
        QPainter painter(&strip);
        for (int i = 0; i < 4; ++i)
            painter.fillRect(i * 20 + 2, 2, 16, 14, QColor::fromHsv(i * 80, 120, 220));
        painter.end();
        strip.save(stripPath);
    }
    std::vector<std::unique_ptr<QLVStyleButton>> buttons;
    CDelegateButtonGroup group(3);
    group.setSpacing(6);
    group.setShowOnHoverOnly(false);
    for (int i = 0; i < 3; ++i) {
        buttons.push_back(std::make_unique<QLVStyleButton>());
        buttons.back()->setImages(stripPath, QString(), false);
        group.addButton(buttons.back().get());
    }
    for (int i = 0; i < rows; ++i) {
        owned.push_back(std::make_unique<IBaseChunk>());
        IBaseChunk *record = owned.back().get();
        record->setName(texts[size_t(i)].name);
        record->setUserText1(texts[size_t(i)].kind);
        record->setImage(thumbnails.at(i % kThumbnails));
        // The same every third row is checked in the plain table, where Qt::Checked also has the
        // value 2.
        record->setCheckState(i % 3 == 0 ? 2 : 0);
        // Each row registers all three buttons in its own state object, 30000 registrations for
        // 10000 rows.
        for (auto &button : buttons)
            record->controlStates()->registerCellControl(button.get(), CellControlState::PushButton);
        records.push_back(record);
    }
    BenchModel model;
    // The model is given the address of the local list, so the list is filled first and has to
    // stay in place while the model is used.
    model.setRecords(&records);
    QLVBaseSortModel proxy;
    proxy.setSourceModel(&model);
    QLVTableView ours;
    ours.setWindowTitle("ours");
    ours.resize(kViewSize);
    ours.move(0, 0);
    ours.verticalHeader()->setDefaultSectionSize(kRowHeight);
    ours.setModel(&proxy);
    QLVControlStyleDelegate delegate;
    delegate.setCheckColumn(0);
    delegate.setCheckImageSize(16, 16);
    QImage box(16, 16, QImage::Format_ARGB32);
    box.fill(QColor(200, 200, 200));
    // The copy shares its pixels until fill changes it, so box stays grey.
    QImage ticked = box;
    ticked.fill(QColor(255, 140, 71));
    delegate.setCheckImages(box, ticked, ticked);
    delegate.setImageColumn(2);
    delegate.setTextMargins(4, 2, 4, 3);
    DelegateCornerStyle corners;
    corners.radius = 4;
    corners.cornerColor = QColor(28, 28, 28);
    delegate.setCornerStyle(corners);
    delegate.addButtonGroup(&group);
    // A view does not take over its delegate, so this one must live as long as ours is painted.
    ours.setItemDelegate(&delegate);
    ours.setDetailsModel(&model);
    ours.setSortModel(&proxy);
    ours.setStyleDelegate(&delegate);
    for (int column = 0; column < 4; ++column)
        ours.setColumnWidth(column, column == 2 ? 80 : 300);

    // Plain Qt with the same texts and the thumbnails as icons.
    QStandardItemModel standard(rows, 4);
    standard.setHorizontalHeaderLabels({ "Name", "Kind", "Thumbnail", "Actions" });
    // The JPEG files are decoded here, once each, and the rows share the icons, so the plain
    // table's timed repaints contain no decoding.
    std::vector<QIcon> icons;
    for (const QString &path : thumbnails)
        icons.emplace_back(QPixmap(path));
    for (int i = 0; i < rows; ++i) {
        auto *name = new QStandardItem(texts[size_t(i)].name);
        name->setCheckable(true);
        name->setCheckState(i % 3 == 0 ? Qt::Checked : Qt::Unchecked);
        standard.setItem(i, 0, name);
        standard.setItem(i, 1, new QStandardItem(texts[size_t(i)].kind));
        standard.setItem(i, 2, new QStandardItem(icons[size_t(i % kThumbnails)], QString()));
        standard.setItem(i, 3, new QStandardItem());
    }
    QSortFilterProxyModel plainProxy;
    plainProxy.setSourceModel(&standard);
    QTableView plain;
    plain.setWindowTitle("plain");
    plain.resize(kViewSize);
    // Beside the first window, 10 pixels apart, so neither is placed over the other and both can
    // be painted in full.
    plain.move(kViewSize.width() + 10, 0);
    plain.verticalHeader()->setDefaultSectionSize(kRowHeight);
    plain.verticalHeader()->hide();
    plain.setIconSize(QSize(60, 45));
    plain.setSortingEnabled(true);
    plain.setModel(&plainProxy);
    for (int column = 0; column < 4; ++column)
        plain.setColumnWidth(column, column == 2 ? 80 : 300);

    settle(&ours);
    settle(&plain);

    std::printf("item views, %d rows, %dx%d views, %d thumbnails of 60x45 (JPEG)\n", rows, kViewSize.width(),
        kViewSize.height(), kThumbnails);
    const Stats sortOurs = timeSort(&ours, 1);
    const Stats sortPlain = timeSort(&plain, 1);
    printStats("sort by the kind column, ascending and descending, 5 times each", sortOurs, sortPlain);

    const QString pattern = QStringLiteral("Meadow");
    const Stats filterOurs = timeFilter(pattern, [&](const QString &p) { proxy.setCustomFilterFixedString(p); });
    // By default this proxy filters on column 0 and minds the case. Among the words only Meadow
    // has a capital M, so the first letter already leaves the final rows, about one in eight.
    const Stats filterPlain = timeFilter(pattern, [&](const QString &p) { plainProxy.setFilterFixedString(p); });
    printStats("fixed-string filter \"Meadow\" typed and erased letter by letter", filterOurs, filterPlain);

    // Column -1 puts a QSortFilterProxyModel back into source order, so the pages step through the
    // rows as they were made, with the thumbnails in turn.
    ours.sortByColumn(-1, Qt::AscendingOrder);
    plain.sortByColumn(-1, Qt::AscendingOrder);
    int stepsOurs = 0;
    int stepsPlain = 0;
    Stats cpuOurs;
    Stats cpuPlain;
    const Stats pagesOurs = timePages(&ours, &stepsOurs, &cpuOurs);
    const Stats pagesPlain = timePages(&plain, &stepsPlain, &cpuPlain);
    char pageTitle[120];
    std::snprintf(
        pageTitle, sizeof pageTitle, "viewport repaint after each page step (%d and %d steps)", stepsOurs, stepsPlain);
    printStats(pageTitle, pagesOurs, pagesPlain);
    printStats("the same repaints in CPU time of the GUI thread", cpuOurs, cpuPlain);
    std::printf("  load average at the end: %.1f on %d processors\n", loadAverage(), QThread::idealThreadCount());

    // Sort and filter compare totals of 10 and 12 timings; the page steps use the median, which a
    // few interrupted repaints hardly move. The floor of 1e-6 ms avoids a division by zero.
    const double sortRatio = sortOurs.total / std::max(1e-6, sortPlain.total);
    const double filterRatio = filterOurs.total / std::max(1e-6, filterPlain.total);
    const double pageRatio = pagesOurs.median / std::max(1e-6, pagesPlain.median);
    std::printf(
        "  ratios ours/plain: sort %.2f, filter %.2f, page repaint median %.2f\n", sortRatio, filterRatio, pageRatio);
    bool met = true;
    // The &= evaluates each verdict, so all five lines are printed even after a miss; && would
    // stop at the first.
    met &= verdict("sort at most 3 times the plain table", sortRatio <= 3.0);
    met &= verdict("filter at most 3 times the plain table", filterRatio <= 3.0);
    met &= verdict("page repaint median at most 4 times the plain table", pageRatio <= 4.0);
    met &= verdict("page repaint median at most 8 ms", pagesOurs.median <= 8.0);
    met &= verdict("page repaint 95th percentile at most 16 ms", pagesOurs.p95 <= 16.0);
    // The exit code 2 means a missed limit, apart from 1 for a thumbnail that could not be
    // written.
    return met ? 0 : 2;
}
