// The About dialog: product icon, name, version, a rights notice and the maker's web link.
#pragma once

#include "ui/frame/QLVStandardDialog.h"

#include <QPixmap>

class QLabel;

class QLVAboutDlg : public QLVStandardDialog {
    Q_OBJECT
public:
    explicit QLVAboutDlg(QWidget *parent = nullptr);

    void relayout() override;

public slots:
    void OnClickHome(const QString &link);

protected:
    virtual void initStyle();
    virtual void initUi();
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_name;
    QLabel *m_version;
    QLabel *m_notice;
    QLabel *m_link;
    QLabel *m_linkCaption;
    QLabel *m_spacer;
    QString m_homeUrl;
    QString m_company;
    QPixmap m_productIcon;
};
