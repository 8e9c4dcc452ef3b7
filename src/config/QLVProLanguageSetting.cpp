#include "config/QLVProLanguageSetting.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalTables.h"
#include "config/XmlDocumentReader.h"

#include <QFile>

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
    m_entries.clear();
    QDomDocument document;
    if (!QFile::exists(path) || !isValidFile(path, document))
        return;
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_configuredIndex = languageIndexForCode(QString::fromUtf8(file.readAll()).toLower().trimmed());
}

const LanguageInfo *QLVProLanguageSetting::findEntry(const QString &displayName) const
{
    for (int i = m_entries.size() - 1; i >= 0; --i)
        if (m_entries.at(i).name == displayName)
            return &m_entries.at(i);
    return nullptr;
}

int QLVProLanguageSetting::indexOfLanguageName(const QString &displayName) const
{
    const LanguageInfo *entry = findEntry(displayName);
    return languageIndexForName(entry ? entry->type : QStringLiteral("English"));
}

LanguageInfo QLVProLanguageSetting::languageInfo(const QString &displayName) const
{
    const LanguageInfo *entry = findEntry(displayName);
    return entry ? *entry : LanguageInfo();
}
