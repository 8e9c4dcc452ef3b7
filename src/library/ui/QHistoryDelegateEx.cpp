#include "library/ui/QHistoryDelegateEx.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "library/HistoryTexts.h"
#include "library/QHistoryChunk.h"
#include "library/ui/QHistoryModelEx.h"

#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>

namespace {

const QColor kGridLine(40, 40, 40);
const QColor kMissingHoverText(33, 242, 215);
const QColor kInfoText(153, 153, 153);
// Rows are 66 px: the name sits 16 px below the top, the info line 40 px below it.
constexpr int kPictureLeft = 10;
constexpr int kNameTop = 16;
constexpr int kInfoTop = 40;
constexpr int kRightGap = 10;
constexpr int kGridInset = 10;

// The name editor of a row. Enter confirms the name and ends there: a plain line edit finishes
// its editing and then passes the key on to its parents, and the list under it would play the
// row as if Enter had been pressed on the list.
class NameEditor : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        QLineEdit::keyPressEvent(event);
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            event->accept();
    }
};

std::unique_ptr<QImage> loadIfExists(const QString &path)
{
    if (!QFile::exists(path))
        return nullptr;
    return std::make_unique<QImage>(path);
}

// The picture of a row scaled and cropped into the 60 x 45 box once, so scrolling a long list
// decodes no file; a picture that does not load gives a null pixmap (the box stays black).
QString boxPictureKey(const QString &path)
{
    return QStringLiteral("vidorra-history-box:") + path;
}

QPixmap boxPicture(const QString &path)
{
    const QString key = boxPictureKey(path);
    QPixmap box;
    if (QPixmapCache::find(key, &box))
        return box;
    // Read as an image: a pixmap loaded from a file is cached by Qt under the file's name, size
    // and modification second, so a thumbnail made again within the same second at the same
    // size would come back as the old picture.
    const QImage source(path);
    if (source.isNull())
        return QPixmap();
    const QRect part = fitRectInSize(QRect(0, 0, QHistoryDelegateEx::kPictureWidth, QHistoryDelegateEx::kPictureHeight),
        source.width(), source.height());
    box = QPixmap::fromImage(source.copy(part).scaled(QHistoryDelegateEx::kPictureWidth,
        QHistoryDelegateEx::kPictureHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    QPixmapCache::insert(key, box);
    return box;
}

// One line left-aligned and centred in rect, elided on the right when it does not fit. Drawn at its
// baseline: the rectangle form of drawText lays the text out anew on every paint.
void drawLine(QPainter *painter, const QFontMetrics &metrics, const QRect &rect, const QString &text)
{
    const QString shown = metrics.horizontalAdvance(text) > rect.width()
        ? metrics.elidedText(text, Qt::ElideRight, rect.width())
        : text;
    painter->drawText(
        QPoint(rect.left(), rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent()), shown);
}

const QHistoryChunk *entryOf(const QModelIndex &index)
{
    return index.isValid() ? static_cast<const QHistoryChunk *>(QHistoryModelEx::chunkOf(index)) : nullptr;
}

} // namespace

QHistoryDelegateEx::QHistoryDelegateEx(QWidget *parent)
    : QHistoryDelegate(parent)
{
}

QHistoryDelegateEx::~QHistoryDelegateEx() = default;

const QFontMetrics &QHistoryDelegateEx::metricsFor(const QFont &font) const
{
    if (!m_metrics || m_metricsFont != font) {
        m_metricsFont = font;
        m_metrics = std::make_unique<QFontMetrics>(font);
    }
    return *m_metrics;
}

void QHistoryDelegateEx::forgetPicture(const QString &path)
{
    if (!path.isEmpty())
        QPixmapCache::remove(boxPictureKey(path));
}

void QHistoryDelegateEx::setPlaceholderImage(const QString &path)
{
    m_placeholder = loadIfExists(path);
}

void QHistoryDelegateEx::setNewMarkImage(const QString &path)
{
    m_newMark = loadIfExists(path);
}

void QHistoryDelegateEx::setErrorImage(const QString &path)
{
    m_errorMark = loadIfExists(path);
}

void QHistoryDelegateEx::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QHistoryDelegate::paint(painter, option, index);
    if (index.column() == 0)
        drawPicture(painter, option, index);
    else if (index.column() == 1)
        drawDetails(painter, option, index);
}

void QHistoryDelegateEx::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QHistoryDelegate::initStyleOption(option, index);
    option->text.clear();
    option->features &= ~QStyleOptionViewItem::HasDisplay;
}

QRect QHistoryDelegateEx::drawPicture(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QHistoryChunk *chunk = entryOf(index);
    if (!chunk)
        return QRect();
    painter->save();
    const QRect cell = option.rect;
    const QRect box(cell.left() + kPictureLeft, cell.top() + (cell.height() - 44) / 2, kPictureWidth, kPictureHeight);
    painter->fillRect(box, Qt::black);
    const QString cover = chunk->value(QStringLiteral("CoverPath")).toString();
    const QPixmap picture
        = boxPicture(cover.isEmpty() ? resourcePath(QStringLiteral("/image/history_dlg/item_icon.png")) : cover);
    if (!picture.isNull())
        painter->drawPixmap(box.topLeft(), picture);
    if (chunk->isHighlighted() && m_errorMark)
        painter->drawImage(box.left() + (box.width() - m_errorMark->width() + 1) / 2,
            box.top() + (box.height() - m_errorMark->height() + 1) / 2, *m_errorMark);
    if (chunk->isNewFile()) {
        if (m_newMark)
            painter->drawImage(cell.topLeft(), *m_newMark);
        else
            painter->fillRect(cell, QColor(255, 0, 0));
    }
    painter->restore();
    return box;
}

void QHistoryDelegateEx::drawDetails(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QHistoryChunk *chunk = entryOf(index);
    if (!chunk)
        return;
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = index.row() == hoverRow();
    QColor background;
    QColor text;
    if (selected) {
        background = selectionColor();
        text = selectedTextColor();
    } else {
        background = index.data(Qt::BackgroundRole).value<QBrush>().color();
        text = index.data(Qt::ForegroundRole).value<QBrush>().color();
        if (chunk->isHighlighted())
            text = hovered ? kMissingHoverText : QColor(Qt::white);
    }
    const QRect cell = option.rect;
    const int L = cell.left();
    const int T = cell.top();
    const int R = cell.right();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->fillRect(QRectF(L, T, cell.width(), cell.height() - ratio), background);

    QFont font = index.data(Qt::FontRole).value<QFont>();
    font.setPixelSize(11);
    painter->setFont(font);
    const QFontMetrics &metrics = metricsFor(font);
    const int lineHeight = metrics.height();

    const QRect nameRect(QPoint(L, T + kNameTop), QPoint(R - kRightGap, T + kNameTop + lineHeight - 1));
    painter->setPen(text);
    drawLine(painter, metrics, nameRect, index.data(Qt::DisplayRole).toString());

    painter->setPen(selected || hovered ? text : kInfoText);
    const QString info = chunk->value(QStringLiteral("MediaType")).toString() == QLatin1String("Image")
        ? chunk->value(QStringLiteral("Resolution")).toString()
        : durationText(chunk->value(QStringLiteral("Duration")).toULongLong(), HistoryTextHoursMinutesSeconds);
    const QRect infoRect(QPoint(L, T + kInfoTop), QPoint(R, T + kInfoTop + lineHeight - 1));
    drawLine(painter, metrics, infoRect, info);

    const QString size = fileSizeText(chunk->value(QStringLiteral("FileSize")).toULongLong(), HistoryTextSizeAuto);
    const int sizeWidth = metrics.horizontalAdvance(size);
    const QRect sizeRect(QPoint(R - sizeWidth - kRightGap, T + kInfoTop),
        QPoint(R - kRightGap - 1, T + kInfoTop + cell.height() / 4 - 1));
    drawLine(painter, metrics, sizeRect, size);
    painter->restore();
}

void QHistoryDelegateEx::drawGridLine(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QRect cell = option.rect;
    int from = 0;
    int to = 0;
    if (index.column() == 0) {
        from = cell.left() + kGridInset;
        to = cell.right();
    } else if (index.column() == 1) {
        from = cell.left();
        to = cell.right() - kGridInset;
    } else {
        return;
    }
    painter->save();
    painter->setPen(kGridLine);
    painter->drawLine(from, cell.bottom(), to, cell.bottom());
    painter->restore();
}

QString QHistoryDelegateEx::editableName(const QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

QWidget *QHistoryDelegateEx::createEditor(
    QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != 1)
        return QHistoryDelegate::createEditor(parent, option, index);
    auto *editor = new NameEditor(parent);
    connect(editor, &QLineEdit::editingFinished, this, &QHistoryDelegateEx::commitAndCloseEditor);
    return editor;
}

void QHistoryDelegateEx::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (index.column() != 1 || !line) {
        QHistoryDelegate::setEditorData(editor, index);
        return;
    }
    // The file's own name without its extension ("clip.final.mp4" is edited as "clip.final"), not
    // the shown one, which ends with a dot when the file has no extension.
    const QHistoryChunk *chunk = entryOf(index);
    const QString fileName = chunk
        ? chunk->displayText(QStringLiteral("FilePath"), HistoryTextWholePath).section(QLatin1Char('/'), -1)
        : index.data(Qt::DisplayRole).toString();
    line->setText(editableName(fileName));
}

void QHistoryDelegateEx::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    if (index.column() != 1 || !line) {
        QHistoryDelegate::setModelData(editor, model, index);
        return;
    }
    model->setData(index, line->text(), Qt::DisplayRole);
}

void QHistoryDelegateEx::updateEditorGeometry(
    QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (index.column() != 1) {
        QHistoryDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    const QRect cell = option.rect;
    editor->setGeometry(QRect(QPoint(cell.left(), cell.top() + 15), QPoint(cell.right() - 10, cell.top() + 34)));
}

void QHistoryDelegateEx::commitAndCloseEditor()
{
    auto *editor = qobject_cast<QLineEdit *>(sender());
    if (!editor)
        return;
    // Closing takes the focus away, which finishes the editing a second time: commit once.
    disconnect(editor, &QLineEdit::editingFinished, this, &QHistoryDelegateEx::commitAndCloseEditor);
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}
