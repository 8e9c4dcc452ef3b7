// The two window lists with which the game-mode window picker tells games from other windows,
// read from "GameAccepted.xml" and "GameAbandoned.xml" beside the program.
#pragma once

#include "config/KWBaseSetting.h"

#include <QList>
#include <QString>

// One window description. An empty text matches anything; texts compare whole, ignoring case.
struct GameFilterItem {
    QString AppName; // the process's executable name
    QString ClassName;
    QString WindowName; // the window title

    // False for an entry whose three texts are all empty.
    bool matches(const GameFilterItem &candidate) const;
};

class GameFilterSetting : public KWBaseSetting {
public:
    // Reads both lists.
    GameFilterSetting();

    // Empties both lists.
    void setDefaults() override;
    // Reads both lists again; a list whose file cannot be read keeps its entries.
    void loadGameLists();
    // Every "Item" child of the root of the file (beside the program) replaces the list's
    // entries; a missing, unopenable or malformed file is logged and the list kept.
    static void loadGameList(const QString &fileName, QList<GameFilterItem> &list);

    QList<GameFilterItem> lstAccepted;
    QList<GameFilterItem> lstAbandoned;
};
