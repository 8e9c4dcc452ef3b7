// The flat list model under every list of the program: rows are the records of a vector that
// the list's owner keeps. The model colours rows, answers check states and keeps the
// check-all aggregate; subclasses add columns, texts and images.
#pragma once

#include "ui/itemviews/QLVViewModelDrawAttribute.h"

#include <QAbstractItemModel>
#include <QStringList>
#include <vector>

class IBaseChunk;

namespace ItemRoles {
// The record behind an index, as an untyped pointer.
constexpr int RecordRole = 259;
constexpr int HighlightRole = 260;
// A check-state change through this role is silent: no aggregate is announced.
constexpr int SilentCheckRole = 256;
// Tile lists read the same role as the path of a picture laid over the tile.
constexpr int OverlayPathRole = 256;
} // namespace ItemRoles

// The record of an index of any model or proxy of this family; null when there is none.
IBaseChunk *recordOfIndex(const QModelIndex &index);

class QBaseDetailsModel : public QAbstractItemModel, public QLVViewModelDrawAttribute {
    Q_OBJECT
public:
    using Records = std::vector<IBaseChunk *>;

    explicit QBaseDetailsModel(QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    virtual void setRecords(Records *records);
    virtual void updateCell(int row, int column);
    virtual void appendedLast();
    virtual void updateRow(int row);

    void refreshAll();
    void setHeaderLabels(const QStringList &labels);
    void updateCheckAllState();
    Records *records() const { return m_records; }
    int checkColumn() const { return m_checkColumn; }
    void setCheckColumn(int column) { m_checkColumn = column; }

signals:
    void itemCheckChange(int state);

public slots:
    void OnStateChanged(int state);
    void OnStateChanged(bool state);

protected:
    // The record of a row of the vector; null outside it or without a vector.
    IBaseChunk *recordAt(int row) const;
    int recordCount() const;

private:
    Records *m_records = nullptr;
    QStringList m_headerLabels;
    int m_checkColumn = 0;
};

// A details model that exposes its records in batches of 100 as the views scroll, so a long
// list opens at once.
class QLvDynamicModel : public QBaseDetailsModel {
    Q_OBJECT
public:
    static constexpr int kBatch = 100;

    explicit QLvDynamicModel(QObject *parent = nullptr);

    void setRecords(Records *records) override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // A new record becomes a row only when every record before it is a row already; otherwise
    // a later fetch brings it, so the announced rows always match rowCount.
    void appendedLast() override;
    virtual void resetPopulation();

signals:
    void numberPopulated(int number);

private:
    int m_populated = 0;
};
