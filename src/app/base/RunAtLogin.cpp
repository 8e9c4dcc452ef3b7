/*
 * Adds or removes the desktop file that starts the program at login. setRunAtLogin() builds the
 * path and the full text from the program path and writes only when the file on disk differs. That
 * comparison is byte for byte, so autostartEntryText() must give the same text for the same input.
 */
#include "app/base/RunAtLogin.h"

#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Escapes of a string value in a desktop file, which apply after the Exec quoting.
QString escapeStringValue(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out;
}

QString entryName(const QString &programPath)
{
    const QString product = CAppInfo::instance()->fullProductName();
    // The file's base name stands in while no product name is set, so Name is not left blank.
    return product.isEmpty() ? QFileInfo(programPath).baseName() : product;
}

} // namespace

QString desktopExecValue(const QString &programPath)
{
    // Quoting comes first and string escaping second: /a$b%c becomes "/a\$b%%c" and then
    // "/a\\$b%%c", quotes included. A single backslash in the path ends up as four.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeStringValue(quoted);
}

QString autostartEntryPath(const QString &programPath)
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The folder of the program plays no part, so two programs with the same base name share one
    // entry.
    return QStringLiteral("%1/autostart/%2.desktop").arg(config, QFileInfo(programPath).baseName());
}

QByteArray autostartEntryText(const QString &programPath)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n");
    text += QStringLiteral("Name=%1\n").arg(escapeStringValue(entryName(programPath)));
    text += QStringLiteral("Exec=%1\n").arg(desktopExecValue(programPath));
    return text.toUtf8();
}

bool setRunAtLogin(const QString &programPath, bool enable)
{
    const QString path = autostartEntryPath(programPath);
    if (!enable) {
        // An entry that is already absent counts as removed.
        if (!QFileInfo::exists(path) || QFile::remove(path))
            return true;
        writeLog("[UI] Could not remove the autostart entry %s", path.toUtf8().constData());
        return false;
    }
    const QByteArray text = autostartEntryText(programPath);
    QFile current(path);
    // A moved program or a new product name changes the text, and the entry is then rewritten.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return true;
    current.close();
    const QString folder = QFileInfo(path).absolutePath();
    // The write does not create folders, and a new account may lack this one; mkpath() also
    // succeeds when it exists.
    if (!QDir().mkpath(folder)) {
        writeLog("[UI] Could not create the autostart folder %s", folder.toUtf8().constData());
        return false;
    }
    // A failure is logged inside this call, so none is logged here.
    return writeFileAtomically(path, text);
}
