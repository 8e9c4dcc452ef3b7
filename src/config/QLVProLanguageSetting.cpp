/*
 * Translates between display name, English name, code and number of a language, and keeps two
 * indexes that do not follow each other. Reading the configuration file sets only the configured
 * index, while setLanguage() and setLanguageIndex() set only the current one, so whoever wants the
 * configured language in force has to pass it on. A display name is resolved in two steps:
 * m_entries gives its English name, and the language table gives the number for that. Failed
 * lookups end at number 0 or code "en".
 */
#include "config/QLVProLanguageSetting.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalTables.h"
#include "app/base/Log.h"
#include "config/XmlDocumentReader.h"

#include <QFile>
#include <QFileInfo>

namespace {
// The file holds one language code.
constexpr qint64 kMaxLanguageConfigSize = 64;
} // namespace

QString languageCodeForIndex(int index)
{
    const LanguageEntry *entry = findLanguageByNumber(index);
    return entry ? entry->code : QStringLiteral("en");
}

int languageIndexForCode(const QString &code)
{
    const LanguageEntry *entry = findLanguageByCode(code);
    return entry ? entry->number : 0;
}

int languageIndexForName(const QString &name)
{
    const LanguageEntry *entry = findLanguageByName(name);
    return entry ? entry->number : 0;
}

QLVProLanguageSetting::QLVProLanguageSetting()
{
    readLanguageList(resourcePath() + QStringLiteral("/Language/Language.xml"));
    readLanguageConfig(resourcePath() + QStringLiteral("/Language/LanguageConfig.dat"));
}

QLVProLanguageSetting::~QLVProLanguageSetting() = default;

void QLVProLanguageSetting::setLanguageIndex(int index)
{
    // Any number is stored as it is; one that no table row has reads back from languageIndex(),
    // while currentLanguageCode() gives "en" for it.
    m_currentIndex = index;
}

void QLVProLanguageSetting::setLanguage(const QString &displayName)
{
    setLanguageIndex(indexOfLanguageName(displayName));
}

int QLVProLanguageSetting::languageIndex() const
{
    return m_currentIndex;
}

QString QLVProLanguageSetting::currentLanguageCode() const
{
    return languageCodeForIndex(m_currentIndex);
}

QString QLVProLanguageSetting::configuredLanguageCode() const
{
    return languageCodeForIndex(m_configuredIndex);
}

void QLVProLanguageSetting::readLanguageList(const QString &path)
{
    // Emptied before the read, so a second call replaces the list and a missing file leaves it
    // empty.
    m_entries.clear();
    // The list is shipped beside the program and never written: a damaged one is used as far as
    // it reads, and when nothing of it reads the program's own languages stand in.
    QDomDocument document;
    bool damaged = false;
    if (!readShippedFile(path, document, &damaged)) {
        if (!damaged)
            return;
        // The table's name fills both type and display name, so indexOfLanguageName() can still
        // get from an entry to its table row.
        for (const LanguageEntry &language : languageTable())
            m_entries.append({ QStringLiteral("Vidorra_%1.qm").arg(language.code), language.name, language.name });
        writeLogOrHold(
            QStringLiteral("[UI] The built-in language list stands in for %1").arg(path).toUtf8().constData());
        return;
    }
    // Every child node is one language; a comment gives an entry of empty strings.
    const QDomNodeList children = document.documentElement().childNodes();
    for (int i = 0; i < children.size(); ++i) {
        const QDomElement element = children.at(i).toElement();
        m_entries.append({ element.attribute(QStringLiteral("Language_File")),
            element.attribute(QStringLiteral("Language_Type")), element.attribute(QStringLiteral("Language_Name")) });
    }
}

void QLVProLanguageSetting::readLanguageConfig(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return;
    QString problem;
    QFile file(path);
    // Anything but a regular file is refused before it is opened; opening a pipe, for one, could
    // block the constructor.
    if (!info.isFile())
        problem = info.isDir() ? QStringLiteral("a folder has its name") : QStringLiteral("not a regular file");
    else if (info.size() > kMaxLanguageConfigSize)
        problem = QStringLiteral("%1 bytes, more than a language code").arg(info.size());
    else if (!file.open(QIODevice::ReadOnly))
        problem = file.errorString();
    bool codeRead = false;
    if (problem.isEmpty()) {
        // Asks for at most 65 bytes, so the read stays bounded even if the file grew after its
        // size was taken.
        const QByteArray bytes = file.read(kMaxLanguageConfigSize + 1);
        // An empty result can mean an empty file or a failed read; the error state tells them
        // apart.
        codeRead = file.error() == QFileDevice::NoError;
        // Case and surrounding white space do not count: " EN" with a line break after it is
        // looked up as "en".
        const QString code = QString::fromUtf8(bytes).toLower().trimmed();
        if (!codeRead)
            problem = file.errorString();
        else if (!findLanguageByCode(code))
            problem = QStringLiteral("\"%1\" names no language; English is used").arg(code.left(32));
        // A code that names no language means English; a file that could not be read changes
        // nothing.
        if (codeRead)
            m_configuredIndex = languageIndexForCode(code);
    }
    if (!problem.isEmpty())
        writeWarning(QStringLiteral("[UI] Language file %1 is not read: %2").arg(path, problem).toUtf8().constData());
}

const LanguageInfo *QLVProLanguageSetting::findEntry(const QString &displayName) const
{
    // Searched from the end, so the last of several entries with the same display name wins. The
    // pointer returned leads into m_entries and holds only until the list changes.
    for (int i = m_entries.size() - 1; i >= 0; --i)
        if (m_entries.at(i).name == displayName)
            return &m_entries.at(i);
    return nullptr;
}

int QLVProLanguageSetting::indexOfLanguageName(const QString &displayName) const
{
    const LanguageInfo *entry = findEntry(displayName);
    // The table is searched by type, not by display name: an entry named "Deutsch" with type
    // "German" is looked up as "German". A name that is not in the list counts as English.
    return languageIndexForName(entry ? entry->type : QStringLiteral("English"));
}

LanguageInfo QLVProLanguageSetting::languageInfo(const QString &displayName) const
{
    const LanguageInfo *entry = findEntry(displayName);
    // A copy, so it outlives a reload of the list; all three strings are empty when the name is
    // unknown.
    return entry ? *entry : LanguageInfo();
}
