// The Mouse page's popup grid of cursor effect pictures.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class IBaseChunk;
class QIconListModel;
class QLVListView;

// The popup grid of the effect pictures of one folder: seven pictures and "add your own".
class QCursorSelectDlg : public QDialog {
    Q_OBJECT
public:
    // Asks for the user's own PNG; empty when cancelled. Tests replace it.
    using ImageChooser = std::function<QString(QWidget *parent)>;

    QCursorSelectDlg(const QString &folder, QWidget *parent = nullptr);
    ~QCursorSelectDlg() override;

    void selectIndex(int row);
    void setImageChooser(const ImageChooser &chooser) { m_chooser = chooser; }
    QLVListView *listView() const { return m_listView; }
    // The part of a highlight picture the boxes show for indices 4 to 6.
    static QImage croppedHighlight(const QImage &image);
    static bool isHighlightFolder(const QString &folder);
    // The picture an image box or a picker row shows for an index of a folder.
    static QImage boxPicture(const QString &folder, int index);
    // Puts the user's picture in place of index 7 of the folder: written beside it under a
    // temporary name and renamed over it, so a failure keeps the old picture.
    static bool storeUserImage(const QString &folder, const QString &source);

signals:
    void emitCurrIndex(int index, bool changed);

public slots:
    void OnClickItem(const QModelIndex &index);
    void DoubleClickItem(const QModelIndex &index);
    void OnBtnCancel() { }
    void CurrentChanged() { }

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void fillRecords();

    QString m_folder;
    QLVListView *m_listView = nullptr;
    QIconListModel *m_model = nullptr;
    std::vector<IBaseChunk *> m_records;
    QStringList m_imageRefs;
    ImageChooser m_chooser;
};
