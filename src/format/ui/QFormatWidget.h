// The format list of the output-format pages: the formats under one catalogue node as tiles
// with an icon and a name, ordered by the catalogue, the page's current format selected. A
// click on a tile reports its node.
#pragma once

#include "format/ui/QBaseFormatView.h"
#include "ui/itemviews/QBaseDetailsModel.h"
#include "ui/itemviews/QBaseIconListDelegate.h"

class QLVListView;
class QLVScrollBar;

namespace MEDIA_FORMAT {
class QFEFormatChunk;
}

// One tile per record: its name, its icon name, the fixed tile size and its first user text.
class QFormatModelEx : public QBaseDetailsModel {
    Q_OBJECT
public:
    explicit QFormatModelEx(QObject *parent = nullptr);
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

// Hides the tiles of "Same as source" nodes; orders by the parent's sort key, then the tile's.
class QFormatSortModelEx : public QFEBaseSortModel {
    Q_OBJECT
public:
    using QFEBaseSortModel::QFEBaseSortModel;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

// A rounded tile on black: the icon in the left 40 px (inverted on the dark tiles), the name
// beside it.
class QFormatDelegateEx : public QBaseIconListDelegate {
    Q_OBJECT
public:
    using QBaseIconListDelegate::QBaseIconListDelegate;

    void drawImage(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    void drawText(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
    void drawButtons(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) override;
};

class QFormatWidget : public QBaseFormatView {
    Q_OBJECT
public:
    // The property a listed node carries: true for a device entry.
    static const QByteArray kDeviceKey;

    explicit QFormatWidget(QWidget *parent = nullptr);
    ~QFormatWidget() override;

    // The name of the current tile; empty when none.
    QString currentName() const;
    void bindFormat(MEDIA_FORMAT::QFEFormatChunk *format) { m_bound = format; }
    void setIconSize(int width, int height);
    QLVListView *listView() const { return m_view; }
    QFormatSortModelEx *sortModel() const { return static_cast<QFormatSortModelEx *>(m_sortModel); }
    QFormatDelegateEx *delegate() const { return m_delegate; }
    QFEBaseChunk *shownNode() const { return m_shownNode; }
    // The proxy row of the tile named so; -1 when there is none.
    int rowOf(const QString &name) const;
    void relayout() override;

public slots:
    void parentNodeChange(QFEBaseChunk *chunk) override;
    void OnClickListItem(QModelIndex index) override;
    void setListLocation(QString name) override;

protected:
    void createModel() override;
    void createDelegate() override;

private:
    void selectBoundFormat();
    QString boundTileName() const;

    QBaseDetailsModel::Records m_records;
    QFormatDelegateEx *m_delegate = nullptr;
    QLVListView *m_view = nullptr;
    QLVScrollBar *m_scrollBar = nullptr;
    MEDIA_FORMAT::QFEFormatChunk *m_bound = nullptr;
    int m_iconWidth = 18;
    int m_iconHeight = 18;
    QFEBaseChunk *m_shownNode = nullptr;
};
