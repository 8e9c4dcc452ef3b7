// The About dialog: product icon, name, version, a rights notice and the maker's web link, which
// shows only when the program has an address for it.
#pragma once

#include "ui/frame/QLVStandardDialog.h"

#include <QPixmap>
#include <QUrl>

class QLabel;

class QLVAboutDlg : public QLVStandardDialog {
    Q_OBJECT
public:
    explicit QLVAboutDlg(QWidget *parent = nullptr);

    void relayout() override;
    // The page the link opens, from the online services file as Home opens it. With no address the
    // dialog shows no link, as Home says that no address is configured.
    void setHomeUrl(const QUrl &url);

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
    QUrl m_homeUrl;
    QString m_company;
    QPixmap m_productIcon;
};
