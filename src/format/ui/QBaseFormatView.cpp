/*
 * Sets up the list base; its models and nodes start null.
 */
#include "format/ui/QBaseFormatView.h"

QBaseFormatView::QBaseFormatView(QWidget *parent)
    : QLVWidget(parent)
    , MEDIA_FORMAT::QJXFormatSettingObserver()
{
}

QBaseFormatView::~QBaseFormatView() = default;
