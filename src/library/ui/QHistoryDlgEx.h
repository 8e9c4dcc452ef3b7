// The library window: the list of recordings and screenshots on the right and, on the left, the
// player with its control bar for a recording or the zoomable picture with its zoom bar for a
// screenshot. The list owns the entries; the window joins the list to the viewers, keeps its
// buttons in step with the selection and runs the window states (maximised, full screen, trim).
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QAction;
class QBaseAudioDataWidget;
class QHistoryListWgtEx;
class QHistoryPlayControlWgt;
class QHistoryPlayWgt;
class QIcon;
class QImage;
class QImageControlWgt;
class QImageShowWgt;
class QLabel;
class QLVBaseButton;
class QLVLineEdit;
class QLVMenu;
class QLVSDComboBox;
class QTimer;
class QVideoEditingSettings;

class QHistoryDlgEx : public QLVDialog {
    Q_OBJECT
public:
    // A sort key of the list (creation time 0, file name 1, file size 2) with the direction it was
    // last used in; each menu action carries one.
    struct SortOption {
        int key;
        bool ascending;
    };

    explicit QHistoryDlgEx(QWidget *parent = nullptr);
    ~QHistoryDlgEx() override;

    // Picks the type filter: 1 video, 2 audio, 3 screenshots, anything else all.
    void showMediaType(int type);
    // Selects the entry of that file, or the first row when the list has none.
    void selectFile(const QString &path);
    void relayout() override;

    bool isFileMissing() const { return m_fileMissing; }
    // The file shown is not looked at: its folder does not answer (it is shown once it does).
    bool isFolderSilent() const { return m_folderSilent; }
    // The file shown is there, but the player could not open it.
    bool isFileUnplayable() const { return m_fileUnplayable; }
    bool isTrimMode() const { return m_trimMode; }
    bool isFullScreenMode() const { return m_fullScreen; }
    int currentSortKey() const { return m_sortKey; }
    QLVMenu *sortMenu() const { return m_sortMenu; }
    QHistoryListWgtEx *historyList() const { return m_pHistoryListWgt; }
    QHistoryPlayWgt *player() const { return m_wgtPlay; }
    QHistoryPlayControlWgt *playControl() const { return m_wgtPlayControl; }
    QImageShowWgt *imageView() const { return m_wgtImageView; }
    QImageControlWgt *imageBar() const { return m_wgtImageViewCtrl; }

    static const QString &missingFileText();
    static const QString &silentFolderText();
    static const QString &busyFolderText();
    static const QString &unplayableFileText();

signals:
    void sigShowMainWindow();

public slots:
    void OnBtnSort();
    void OnActSort();
    void OnBtnAudioTag();
    void OnMaxShow();
    void OnRestoreShow();
    void OnBtnClose();
    void OnFullScreen();
    void OnChangedType(int idx);
    void OnCurrentItemChanged(bool bSignle, int type, bool bSupportID3);
    void OnPlayFile(const QString &path, bool bImage, bool bPlay, qint64 nSeekTime);
    void OnPlayFile(const QString &path, bool bImage, bool bPlay) { OnPlayFile(path, bImage, bPlay, 0); }
    void OnActTrimMode(bool bTrim);
    void OnActTrimMode() { OnActTrimMode(true); }
    void OnShowTrimMode(bool bTrim);
    void OnCancelSelect();
    void OnCheckCursorPos();
    void OnDeleteAll();
    void ClosePlayer(bool bNeedPlayTime);
    void OnClickHistoryListInvalidRect();
    void OnActEditImage();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setupForm();
    void initButtons();
    void initFilterAndSearch();
    void initSortMenu();
    void applyStoredSort();
    void initAudioPicture();
    void initPlayer();
    void initImageView();
    void connectParts();
    void connectExports();
    QVideoEditingSettings *tagEditSettings() const;
    void showFirstContent();
    void enterFullScreen();
    void leaveFullScreen();
    void applyFullScreenVisibility();
    void layoutTitleButtons(int width);
    void layoutListSide(int width, int height);
    void layoutViewers(int width, int height);
    bool imageBarEditing() const;
    void setActionIcon(QAction *action, bool ascending);
    void showUnplayableFile();
    void clearControlBar();
    // The notice in the player's place, under the missing-file picture.
    void paintFileNotice(QPainter &painter, const QString &text);
    void togglePlay();

    QLVBaseButton *m_btnClose = nullptr;
    QLVBaseButton *m_btnLocation = nullptr;
    QLVBaseButton *m_btnDelete = nullptr;
    QLVBaseButton *m_btnSort = nullptr;
    QLVLineEdit *m_leSearch = nullptr;
    QLVSDComboBox *m_cmbType = nullptr;
    QLabel *m_labType = nullptr;
    QLVBaseButton *m_btnTag = nullptr;
    QLVBaseButton *m_btnMax = nullptr;
    QLVBaseButton *m_btnMin = nullptr;
    QLVBaseButton *m_btnRestore = nullptr;
    QHistoryListWgtEx *m_pHistoryListWgt = nullptr;
    QHistoryPlayWgt *m_wgtPlay = nullptr;
    QHistoryPlayControlWgt *m_wgtPlayControl = nullptr;
    QImageShowWgt *m_wgtImageView = nullptr;
    QImageControlWgt *m_wgtImageViewCtrl = nullptr;

    QLVMenu *m_sortMenu = nullptr;
    bool m_trimMode = false;
    QBaseAudioDataWidget *m_audioPicture = nullptr;
    bool m_fullScreen = false;
    QTimer *m_cursorTimer = nullptr;
    QImage *m_missingFileImage = nullptr;
    bool m_fileMissing = false;
    bool m_folderSilent = false; // of m_fileMissing: not gone, its folder did not answer
    bool m_folderBusy = false; // of m_fileMissing: not gone, its folder is busy taking a recording
    bool m_fileUnplayable = false;
    QIcon *m_ascendIcon = nullptr;
    QIcon *m_descendIcon = nullptr;
    int m_sortKey = 0;
    SortOption m_sortDate { 0, false };
    SortOption m_sortName { 1, true };
    SortOption m_sortSize { 2, false };
};
