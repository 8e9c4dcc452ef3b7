// Everything one kind of recording knows about output formats: the catalogue and its value
// lists, the user's custom and recent stores, and the current format, kept in a small file of
// its own and published to the format views as a QJXFormatInfo.
#pragma once

#include "format/QFEFormatStores.h"
#include "format/QJXFormatInfo.h"

#include <QObject>

namespace MEDIA_FORMAT {

class FormatValueLists;

// A format manager seen from its views: it owns the subject they attach to and the shared store.
class QJXBaseFromatManager : public QObject, public QJXFormatSettingObserver {
    Q_OBJECT
public:
    explicit QJXBaseFromatManager(QObject *parent = nullptr);
    ~QJXBaseFromatManager() override;

    // The manager's own subject, created on first use.
    QJXFormatSettingSubject *subject() const override;
    // The shared store, created on first use through createSetting.
    QJXBaseFormatSetting *formatSetting() override;
    // Hands the store to the subject and attaches the manager as its first observer.
    virtual void attachToSubject();

protected:
    virtual QJXBaseFormatSetting *createSetting() = 0;

private:
    mutable QJXFormatSettingSubject *m_subject = nullptr;
    QJXBaseFormatSetting *m_setting = nullptr;
};

class QLVFormatManager : public QJXBaseFromatManager {
    Q_OBJECT
public:
    // Reads the catalogue, then the custom and recent stores, then the current format. Missing
    // or damaged files never stop construction.
    QLVFormatManager(QObject *parent, int mode, const QString &cataloguePath, const QString &customPath,
        const QString &recentPath, const QString &currentPath);
    // Saves the current format; the stores save themselves as they are deleted.
    ~QLVFormatManager() override;

    QFEBaseChunk *catalogueRoot() const { return m_catalogueRoot; }
    FormatValueLists *valueLists() const { return m_valueLists; }
    QFEFormatChunk *currentFormat() const { return m_currentFormat; }
    int mode() const { return m_mode; }
    QFECustomFormatStore *customStore();
    QFERecentFormatStore *recentStore();

    void setCataloguePath(const QString &path);
    // False (nothing changed) when the file does not parse.
    bool loadCatalogue(const QString &path);
    // The format catalogue that could not be read in this run, empty when every one was: without
    // it no recording has a container or codec to write.
    static QString unreadableCatalogue();
    // False when the file holds no usable current format; the current format then stays.
    bool loadCurrent(const QString &path);
    // An empty path means the file the current format was loaded from. False when not written.
    bool saveCurrent(const QString &path = QString());
    // Sets the current format only while there is none.
    void initCurrentFormat(const QString &categorie, const QString &mediaType, const QString &encoder);
    // Takes the names and node of format; only once there is a current format.
    void setCurrentFormat(const QFEFormatChunk &format);

    // The resolved format information of a format, with the preset's automatic fall-backs.
    QJXFormatInfo deriveFormatInfo(const QFEFormatChunk *format) const;

protected:
    QJXBaseFormatSetting *createSetting() override;

private:
    void publishCurrent();
    QFEFormatChunk *resolvedFormat(const QString &categorie, const QString &mediaType, const QString &encoder);

    FormatValueLists *m_valueLists;
    QString m_cataloguePath;
    QString m_currentPath;
    QFEBaseChunk *m_catalogueRoot = nullptr;
    QFECustomFormatStore *m_customStore = nullptr;
    QFERecentFormatStore *m_recentStore = nullptr;
    QFEFormatChunk *m_currentFormat = nullptr;
    int m_mode;
};

// The two managers of the main screen, over the catalogue (empty: the one shipped beside the
// program) and the per-user stores, each started on its default format when the user has none.
QLVFormatManager *createVideoFormatManager(QObject *parent, const QString &cataloguePath = QString());
QLVFormatManager *createAudioFormatManager(QObject *parent, const QString &cataloguePath = QString());

} // namespace MEDIA_FORMAT
