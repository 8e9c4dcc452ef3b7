/*
 * Builds the About box once in the constructor and places its pieces at fixed pixel positions. The
 * constructor styles the dialog, fills the labels, then loads the product icon, which paintEvent()
 * draws over the skinned background. setHomeUrl() decides whether the link and its caption show,
 * and the address it stores is what a click opens. relayout() depends on the name and the caption
 * having been sized to their text first.
 */
#include "ui/frame/QLVAboutDlg.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "config/CSettingHolder.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVInitStyleManager.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPainter>
#include <QUrl>

QLVAboutDlg::QLVAboutDlg(QWidget *parent)
    : QLVStandardDialog(parent)
    , m_name(new QLabel(this))
    , m_version(new QLabel(this))
    , m_notice(new QLabel(this))
    , m_link(new QLabel(this))
    , m_linkCaption(new QLabel(this))
    , m_spacer(new QLabel(this))
    , m_company(QStringLiteral("Lumivane"))
{
    initStyle();
    initUi();
    setResizeEdges(0);
    m_productIcon.load(resourcePath() + QStringLiteral("/image/common/icon600x600.png"));
}

void QLVAboutDlg::initStyle()
{
    QLVInitStyleManager::InitStyle(this, StyleDialog, QStringLiteral("LVABOUT_DLG"));
    setTitle(tr("About"));
    const QMargins m = CAppInfo::instance()->margins();
    // Margins of 10 px on each side, for example, make a dialog of 420 by 260.
    setFixedSize(400 + m.left() + m.right(), 240 + m.top() + m.bottom());
}

void QLVAboutDlg::initUi()
{
    setCloseButton(resourcePath() + QStringLiteral("/image/btn_close.png"), true);
    connect(m_btnClose, &QLVBaseButton::clicked, this, &QWidget::close);
    for (QLabel *label : { m_name, m_version, m_notice, m_link, m_linkCaption, m_spacer })
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    const StyleColorSet colors = QLVInitStyleManager::instance()->defaultColors();
    const QFont base = CAppInfo::instance()->font();
    // A font set in points reports a pixel size of -1, which setPixelSize() would not accept, so
    // 12 is used. The product name is then 12 + 4 = 16 px.
    const int size = base.pixelSize() > 0 ? base.pixelSize() : 12;
    auto styled = [&](QLabel *label, int pixelSize) {
        QFont font = base;
        font.setPixelSize(pixelSize);
        label->setFont(font);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colors.titleText);
        label->setPalette(palette);
    };

    m_name->setText(QStringLiteral("Lumivane Vidorra"));
    styled(m_name, size + 4);
    m_name->adjustSize();
    m_version->setText(QStringLiteral("%1 %2").arg(tr("Version"), QStringLiteral("2.5.0")));
    styled(m_version, size);
    m_linkCaption->setText(tr("Visit:"));
    styled(m_linkCaption, size);
    m_linkCaption->adjustSize();
    // The height matches the link's 21 px, so both texts, centred vertically, share one line.
    m_linkCaption->resize(m_linkCaption->width(), 21);
    m_notice->setText(tr("Copyright \u00a9 %1. All rights reserved.").arg(m_company));
    styled(m_notice, CSettingHolder::instance()->languageIndex() == 3 ? size - 2 : size);
    m_notice->adjustSize();
    m_link->setTextFormat(Qt::RichText);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    styled(m_link, size);
    m_link->resize(171, 21);
    connect(m_link, &QLabel::linkActivated, this, &QLVAboutDlg::OnClickHome);
    // Starts without an address, so the link and its caption stay hidden until a caller supplies
    // one.
    setHomeUrl(QUrl());
}

void QLVAboutDlg::setHomeUrl(const QUrl &url)
{
    m_homeUrl = url;
    const bool shown = url.isValid() && !url.isEmpty();
    // The link reads as the site's name; the address it opens carries the page and the language.
    const QString colour = QLVInitStyleManager::instance()->defaultColors().link.name();
    // The three values go in with one arg() call, so a %20 inside the address is not taken for a
    // placeholder. Escaping keeps a quote or ampersand in it from breaking the markup.
    m_link->setText(shown
            ? QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%3</a>")
                  .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), colour, url.host().toHtmlEscaped())
            : QString());
    m_link->setVisible(shown);
    m_linkCaption->setVisible(shown);
}

void QLVAboutDlg::OnClickHome(const QString &)
{
    if (!m_homeUrl.isEmpty())
        QDesktopServices::openUrl(m_homeUrl);
}

void QLVAboutDlg::relayout()
{
    QLVStandardDialog::relayout();
    m_name->move(140, 80);
    m_spacer->move(145 + m_name->width(), 78);
    m_version->setGeometry(140, 100, 300, 20);
    m_linkCaption->move(50, 150);
    // right() is the last pixel inside the caption, hence the 1 before the 5 px gap: a 40 px
    // caption ends at 89 and the link starts at 95.
    m_link->move(m_linkCaption->geometry().right() + 1 + 5, 150);
    m_notice->move(50, 180);
}

void QLVAboutDlg::paintEvent(QPaintEvent *event)
{
    QLVStandardDialog::paintEvent(event);
    if (m_productIcon.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap icon = m_productIcon.scaled(70, 70, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawPixmap(50, 61, icon);
}
