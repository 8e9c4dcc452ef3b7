/*
 * Offers stateless helpers for drawing, text wrapping and number comparison, and a way to show a
 * file in the desktop's file manager. The nine-patch drawing goes through the smooth image
 * function piece by piece, and the wrapping emits one line per recursive call. Showing a file is
 * asynchronous: it asks the D-Bus service first, turns to xdg-open when that is absent or answers
 * with an error, and ends in a message box if xdg-open fails. The objects that wait for these
 * answers belong to the application object and delete themselves when done.
 */
#include "ui/frame/ToolkitUtilities.h"

#include "app/base/Log.h"
#include "ui/frame/QLVMessageBox.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QUrl>

void drawPixmapSmooth(QPainter *painter, const QRect &target, const QRect &source, const QPixmap &pixmap)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawPixmap(target, pixmap, source);
}

void drawImageSmooth(QPainter *painter, const QRect &target, const QRect &source, const QImage &image)
{
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(target, image, source);
}

// Corners are copied at their own size, edges stretch along one direction and the centre along
// both. For a target of 90x30 and an image of 60x60, cw is 20 and ch is 10: the top edge stretches
// 20 image columns over 50, and the centre maps 20x40 onto 50x10.
void drawImageNinePatch(QPainter *painter, const QRect &target, const QImage &image, bool ninePatch)
{
    if (!ninePatch) {
        drawImageSmooth(painter, target, image.rect(), image);
        return;
    }
    const int x1 = target.left();
    const int y1 = target.top();
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 where the far patches
    // are placed: left 0 and width 90 give x2 89, and a corner 20 wide starts at 70.
    const int x2 = target.right();
    const int y2 = target.bottom();
    const int tw = target.width();
    const int th = target.height();
    const int wi = image.width();
    const int hi = image.height();
    const int cw = qMin(tw, wi) / 3;
    const int ch = qMin(th, hi) / 3;

    drawImageSmooth(painter, QRect(x1, y1, cw, ch), QRect(0, 0, cw, ch), image);
    drawImageSmooth(painter, QRect(x2 - cw + 1, y1, cw, ch), QRect(wi - cw, 0, cw, ch), image);
    drawImageSmooth(painter, QRect(x1, y2 - ch + 1, cw, ch), QRect(0, hi - ch, cw, ch), image);
    drawImageSmooth(painter, QRect(x2 - cw + 1, y2 - ch + 1, cw, ch), QRect(wi - cw, hi - ch, cw, ch), image);
    // As cw is a third rounded down, a target with any width keeps something for the middle: at
    // width 2, cw is 0 and the middle takes both columns.
    if (tw - 2 * cw > 0) {
        drawImageSmooth(painter, QRect(x1 + cw, y1, tw - 2 * cw, ch), QRect(cw, 0, wi - 2 * cw, ch), image);
        drawImageSmooth(
            painter, QRect(x1 + cw, y2 - ch + 1, tw - 2 * cw, ch), QRect(cw, hi - ch, wi - 2 * cw, ch), image);
    }
    if (th - 2 * ch > 0) {
        drawImageSmooth(painter, QRect(x1, y1 + ch, cw, th - 2 * ch), QRect(0, ch, cw, hi - 2 * ch), image);
        drawImageSmooth(
            painter, QRect(x2 - cw + 1, y1 + ch, cw, th - 2 * ch), QRect(wi - cw, ch, cw, hi - 2 * ch), image);
        if (tw - 2 * cw > 0 && hi - 2 * ch > 0)
            drawImageSmooth(painter, QRect(x1 + cw, y1 + ch, tw - 2 * cw, th - 2 * ch),
                QRect(cw, ch, wi - 2 * cw, hi - 2 * ch), image);
    }
}

QPainterPath roundedRectPath(double x, double y, double width, double height, double radius)
{
    // The shorter side is cut to a whole number and halved without remainder, so a 25.9 by 40
    // rectangle caps the radius at 12.
    const double r = qMin(radius, double(int(qMin(width, height)) / 2));
    QPainterPath path;
    // The outline starts at the right end of the top edge and runs left, down, right and up. Each
    // curve has the square corner as its control point, and the last one ends at the start, which
    // closes the path.
    path.moveTo(x + width - r, y);
    path.lineTo(x + r, y);
    path.quadTo(x, y, x, y + r);
    path.lineTo(x, y + height - r);
    path.quadTo(x, y + height, x + r, y + height);
    path.lineTo(x + width - r, y + height);
    path.quadTo(x + width, y + height, x + width, y + height - r);
    path.lineTo(x + width, y + r);
    path.quadTo(x + width, y, x + width - r, y);
    return path;
}

namespace {

// An empty word always fits, so that a width below zero cannot make the wrapping recurse forever.
bool fits(const QFontMetrics &metrics, const QString &text, int maxWidth)
{
    return text.isEmpty() || metrics.boundingRect(QRect(), Qt::TextSingleLine, text).width() <= maxWidth;
}

// Fills a line greedily, then calls itself for the remainder, so the recursion is as deep as the
// number of lines. The list must hold at least one word, which may be empty.
QString wrapWords(const QStringList &words, const QFontMetrics &metrics, int maxWidth)
{
    const QString &first = words.first();
    if (!fits(metrics, first, maxWidth)) {
        // Break inside the word: the longest prefix that fits, but never less than one character.
        int length = first.isEmpty() ? 0 : 1;
        // At least one character is taken even if it is too wide, since otherwise the remainder
        // would never shrink.
        while (length < first.size() && fits(metrics, first.left(length + 1), maxWidth))
            ++length;
        // The tail of a broken word is joined with the words after it, so they can share a line.
        // If each character is one unit wide and the limit is 5, "abcdefg hi" gives "abcde" and
        // then "fg hi".
        QString rest = first.mid(length);
        for (int i = 1; i < words.size(); ++i)
            rest += QLatin1Char(' ') + words.at(i);
        // Nothing left after the last piece of a word: no empty line after it.
        if (rest.isEmpty())
            return first.left(length);
        return first.left(length) + QLatin1Char('\n') + wrapWords(rest.split(QLatin1Char(' ')), metrics, maxWidth);
    }
    if (words.size() == 1)
        return first;
    QString line = first;
    int used = 1;
    while (used < words.size()) {
        const QString longer = line + QLatin1Char(' ') + words.at(used);
        if (!fits(metrics, longer, maxWidth))
            break;
        line = longer;
        ++used;
    }
    if (used == words.size())
        return line;
    // The line feed takes the place of the space between the two words.
    return line + QLatin1Char('\n') + wrapWords(words.mid(used), metrics, maxWidth);
}

} // namespace

QString wrapText(const QString &text, const QFont &font, int maxWidth)
{
    // Splitting keeps empty parts, so double spaces inside a line survive and an empty text still
    // yields one word. Only the space character separates words; a line feed already present stays
    // inside its word and is measured as part of a single line.
    return wrapWords(text.split(QLatin1Char(' ')), QFontMetrics(font), maxWidth);
}

bool fuzzyEqual(double a, double b)
{
    // The tolerance is absolute and does not grow with the values. NaN equals nothing, and two
    // equal infinities also compare unequal because their difference is NaN.
    const double d = a - b;
    return d > -0.000001 && d < 0.000001;
}

namespace {

// The last word when nothing could show the file: the user still learns where it is.
void reportNoFileManager(const QString &path)
{
    writeLog("[UI] showFileInExplorer: no file manager for %s", path.toUtf8().constData());
    // A free function has no tr() of its own, so this supplies the translation context.
    auto tr = [](const char *text) { return QCoreApplication::translate("showFileInExplorer", text); };
    QLVMessageBox::showWarning(QApplication::activeWindow(),
        tr("No file manager could be opened. The file is here:\n%1").arg(path), tr("No File Manager"));
}

// xdg-open ends with a status other than 0 when it finds nothing to open a folder with. On some
// desktops it runs as long as the file manager it started, so its end is awaited, never waited for.
void openFolderWithXdgOpen(const QString &file, const QString &folder)
{
    // The process must outlive this function; it is deleted when it ends or fails to start, or at
    // the latest with the application object.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
        [process, file](int code, QProcess::ExitStatus status) {
            // A crash counts as failure too, whatever the exit code says.
            if (status != QProcess::NormalExit || code != 0)
                reportNoFileManager(file);
            process->deleteLater();
        });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, file](QProcess::ProcessError error) {
        // QProcess emits finished() for a process that did start, even if it crashed, so handling
        // other errors here would report them twice. Only a failed start gets no finished() and
        // needs its own report and cleanup.
        if (error != QProcess::FailedToStart)
            return;
        reportNoFileManager(file);
        process->deleteLater();
    });
    // The folder is handed over as one argument, never through a shell.
    process->start(QStringLiteral("xdg-open"), { folder });
}

} // namespace

bool showFileInExplorer(const QByteArray &utf8Path)
{
    QString path = QString::fromUtf8(utf8Path);
    // A single pass: "a//b" becomes "a/b", but three slashes in a row still leave two.
    path.replace(QLatin1String("//"), QLatin1String("/"));
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        writeLog("[UI] showFileInExplorer: no such file: %s", utf8Path.constData());
        return false;
    }
    // Absolute paths are needed because other processes receive them, and their working directory
    // may differ. If the path names a folder, say /tmp/dir, the folder to open is its parent /tmp.
    const QString file = info.absoluteFilePath();
    const QString folder = info.absolutePath();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface *busInterface = bus.isConnected() ? bus.interface() : nullptr;
    // A service that is not running still counts if the bus can start it on demand. Should either
    // query fail, its value is false or an empty list, and the code falls through to xdg-open.
    if (busInterface
        && (busInterface->isServiceRegistered(service).value()
            || busInterface->activatableServiceNames().value().contains(service))) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
        // The method takes a list of URLs rather than paths, followed by a startup id, left empty
        // here.
        call << QStringList(QUrl::fromLocalFile(file).toString()) << QString();
        // The file manager may take its time to start: its answer is awaited in the event loop,
        // and only a refusal (it could not be started, say) falls back to xdg-open.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
        // The lambda runs after this function has returned, so it holds its own copies of both
        // paths.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, file, folder] {
            if (watcher->isError()) {
                writeLog("[UI] showFileInExplorer: the file manager refused %s: %s", file.toUtf8().constData(),
                    watcher->error().message().toUtf8().constData());
                openFolderWithXdgOpen(file, folder);
            }
            watcher->deleteLater();
        });
        // True says only that the request was sent; a later failure reaches the user through the
        // fallback, not the caller.
        return true;
    }
    openFolderWithXdgOpen(file, folder);
    return true;
}
