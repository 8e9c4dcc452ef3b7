// How a library row looks: a 60 x 45 picture (cover or thumbnail, cropped to fill, with marks for
// new entries and missing files), then the file name and a line with the duration (or picture
// size) and the file size. The name cell is renamed in place without its extension.
#pragma once

#include "library/ui/QHistoryViewBases.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <memory>

class QLineEdit;

class QHistoryDelegateEx : public QHistoryDelegate {
    Q_OBJECT
public:
    // The picture box of a row.
    static constexpr int kPictureWidth = 60;
    static constexpr int kPictureHeight = 45;

    explicit QHistoryDelegateEx(QWidget *parent = nullptr);
    ~QHistoryDelegateEx() override;

    // Each replaces its picture; a file that does not exist leaves none.
    void setPlaceholderImage(const QString &path);
    // A row's picture is kept, scaled, by its file's path: one written anew at that path is read
    // again when it is next painted.
    static void forgetPicture(const QString &path);
    void setNewMarkImage(const QString &path);
    void setErrorImage(const QString &path);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(
        QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void drawGridLine(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;

protected:
    // The name and details are drawn by drawDetails: the base painting draws no text of its own.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

public:
    // The picture box of column 0 (invalid without an entry) and the texts of column 1.
    QRect drawPicture(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void drawDetails(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // What the name editor shows of a file name: everything before its last dot.
    static QString editableName(const QString &fileName);

public slots:
    void commitAndCloseEditor();

private:
    std::unique_ptr<QImage> m_placeholder;
    std::unique_ptr<QImage> m_newMark;
    std::unique_ptr<QImage> m_errorMark;
    // The metrics of the last font the details were drawn in (every row uses the same one).
    const QFontMetrics &metricsFor(const QFont &font) const;
    mutable QFont m_metricsFont;
    mutable std::unique_ptr<QFontMetrics> m_metrics;
};
