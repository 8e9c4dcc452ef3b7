// The category tabs of the video format page: one checkable tab button per catalogue category
// in a centred row at the top. The chosen tab is checked and disabled; the page hears the
// category's name.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QList>
#include <string>
#include <vector>

class QHBoxLayout;
class QLVBaseButton;
class QSpacerItem;
class QVBoxLayout;

class QFormatType : public QLVWidget {
    Q_OBJECT
public:
    explicit QFormatType(QWidget *parent = nullptr);
    ~QFormatType() override;

    // One tab per UTF-8 name, in order; returns how many. The tabs of an earlier call leave the
    // row.
    int setCategories(const std::vector<std::string> &names);
    // With hide, the "General Audio" tab is hidden and every other shown; without, the reverse.
    void filterGeneralAudio(bool hide);
    // Clicks the first tab of exactly that name; nothing for an unknown name or the current tab.
    void clickCategory(const QString &name);
    // The first checked tab's name; empty before any choice.
    QString currentCategory() const;
    const QList<QLVBaseButton *> &tabButtons() const { return m_buttons; }

signals:
    void emitTypeChange(QString name);

public slots:
    void OnTypeBtn();

private:
    void setupUi();
    void retranslateUi();

    QVBoxLayout *m_layout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QSpacerItem *m_leftSpacer = nullptr;
    QHBoxLayout *m_btnHLayout = nullptr;
    QSpacerItem *m_rightSpacer = nullptr;
    QSpacerItem *m_bottomSpacer = nullptr;
    QLVBaseButton *m_current = nullptr;
    QList<QLVBaseButton *> m_buttons;
};
