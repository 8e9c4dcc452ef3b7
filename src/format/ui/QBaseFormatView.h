// The base of the format lists: a frameless widget that watches the format settings and shows
// the children of one catalogue node through a sort model. The list of the format pages gives
// the behaviour.
#pragma once

#include "format/QJXFormatInfo.h"
#include "ui/frame/QLVFrameWindows.h"
#include "ui/itemviews/QLVBaseSortModel.h"

#include <QModelIndex>

class QBaseDetailsModel;
class QFEBaseChunk;

namespace MEDIA_FORMAT {
class QLVFormatManager;
}

// The sort model base of the format lists; the list gives the ordering.
class QFEBaseSortModel : public QLVBaseSortModel {
    Q_OBJECT
public:
    using QLVBaseSortModel::QLVBaseSortModel;
};

class QBaseFormatView : public QLVWidget, public MEDIA_FORMAT::QJXFormatSettingObserver {
    Q_OBJECT
public:
    explicit QBaseFormatView(QWidget *parent = nullptr);
    ~QBaseFormatView() override;

    // The manager whose catalogue the list shows (custom formats are placed by it).
    void setFormatManager(MEDIA_FORMAT::QLVFormatManager *manager) { m_manager = manager; }

signals:
    void emitCurNodeChange(QFEBaseChunk *chunk);

public slots:
    virtual void parentNodeChange(QFEBaseChunk *chunk) = 0;
    virtual void OnClickListItem(QModelIndex index) = 0;
    virtual void setListLocation(QString name) = 0;

protected:
    virtual void createModel() = 0;
    virtual void createDelegate() { }

    QFEBaseSortModel *m_sortModel = nullptr;
    QBaseDetailsModel *m_model = nullptr;
    QFEBaseChunk *parentNode = nullptr;
    MEDIA_FORMAT::QLVFormatManager *m_manager = nullptr;
};
