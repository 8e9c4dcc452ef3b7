/*
 * Fills two lists of window descriptions from XML files beside the program, and tests a candidate
 * window against a single entry. Construction loads both lists through loadGameList, which touches
 * a list only once its file has been parsed.
 */
#include "config/GameFilterSetting.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"

#include <QDomDocument>
#include <QFile>

namespace {
// Whole texts, ignoring case; an empty text of the entry matches anything.
bool textMatches(const QString &entry, const QString &candidate)
{
    return entry.isEmpty() || QString::compare(entry, candidate, Qt::CaseInsensitive) == 0;
}
} // namespace

bool GameFilterItem::matches(const GameFilterItem &candidate) const
{
    // Without this test an entry with no texts, such as an "Item" without attributes, would match
    // every window.
    if (AppName.isEmpty() && ClassName.isEmpty() && WindowName.isEmpty())
        return false;
    // An entry holding only AppName "game.exe" matches "GAME.EXE" with whatever class and title.
    // Only the entry's empty texts are wildcards: an empty candidate text fails against a filled
    // one.
    return textMatches(AppName, candidate.AppName) && textMatches(ClassName, candidate.ClassName)
        && textMatches(WindowName, candidate.WindowName);
}

GameFilterSetting::GameFilterSetting()
{
    loadGameLists();
}

void GameFilterSetting::setDefaults()
{
    lstAccepted.clear();
    lstAbandoned.clear();
}

void GameFilterSetting::loadGameLists()
{
    loadGameList(QStringLiteral("GameAccepted.xml"), lstAccepted);
    loadGameList(QStringLiteral("GameAbandoned.xml"), lstAbandoned);
}

void GameFilterSetting::loadGameList(const QString &fileName, QList<GameFilterItem> &list)
{
    const QString path = resourcePath() + QLatin1Char('/') + fileName;
    if (!QFile::exists(path)) {
        writeLog("[UI] xml file does not exist!");
        return;
    }
    // The reasons a file is not read are logged by the reader.
    QDomDocument document;
    if (!readXmlFile(path, document))
        return;
    list.clear();
    for (QDomElement item = document.documentElement().firstChildElement(QStringLiteral("Item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("Item"))) {
        // A missing attribute reads as an empty text and so becomes a wildcard.
        list.append({ item.attribute(QStringLiteral("AppName")), item.attribute(QStringLiteral("ClassName")),
            item.attribute(QStringLiteral("WindowName")) });
    }
}
