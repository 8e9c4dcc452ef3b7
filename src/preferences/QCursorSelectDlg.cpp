/*
 * Shows eight pictures of one effect folder in a popup grid and reports the clicked row through
 * emitCurrIndex. fillRecords builds the rows once in the constructor, and the model reads them
 * from m_records for as long as the dialog lives. A click on the last row runs the chooser and
 * copies the picked file into the folder before the signal goes out. The static helpers need no
 * dialog, so other code can load the same pictures.
 */
#include "preferences/QCursorSelectDlg.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "format/ui/QIconListModel.h"
#include "ui/itemdata/ChunkImageRegistry.h"
#include "ui/itemdata/IBaseChunk.h"
#include "ui/itemviews/QBaseIconListDelegate.h"
#include "ui/itemviews/QLVTableView.h"
#include "ui/style/DarkPalette.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>
#include <QStandardPaths>

namespace {

QString askPicture(QWidget *parent)
{
    return QFileDialog::getOpenFileName(parent, QString(),
        QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
        QStringLiteral("png file(*.png);;All files(*.*)"), nullptr, QFileDialog::DontUseNativeDialog);
}

} // namespace

QCursorSelectDlg::QCursorSelectDlg(const QString &folder, QWidget *parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_folder(folder)
    , m_chooser(askPicture)
{
    setObjectName(QStringLiteral("QCursorSelectDlg"));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(90, 46);
    m_listView = new QLVListView(this);
    m_listView->setObjectName(QStringLiteral("m_listView"));
    // The list leaves a one pixel frame in the 90 x 46 popup, and its 88 x 44 pixels hold four
    // columns and two rows of 22 x 22 items, which makes the eight cells.
    m_listView->setGeometry(1, 1, 88, 44);
    m_listView->setStyleSheet(QStringLiteral("QListView{background:%1;}").arg(kPaletteDark.name()));
    m_listView->setViewMode(QListView::IconMode);
    m_listView->setFlow(QListView::LeftToRight);
    m_listView->setWrapping(true);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView->setIconSize(QSize(20, 20));
    m_listView->setResizeMode(QListView::Adjust);
    m_listView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_model = new QIconListModel(this);
    m_model->setItemSize(22, 22);
    m_model->setRowBackgroundColors(QColor(49, 49, 49), QColor(49, 49, 49));
    m_model->setRowTextColors(QColor(255, 255, 255), QColor(255, 255, 255));
    m_model->setHoverColors(QColor(40, 40, 40), QColor(255, 255, 255));
    fillRecords();
    m_listView->setModel(m_model);
    m_listView->setItemDelegate(new QBaseIconListDelegate(m_listView));
    connect(m_listView, &QAbstractItemView::clicked, this, &QCursorSelectDlg::OnClickItem);
    connect(m_listView, &QAbstractItemView::doubleClicked, this, &QCursorSelectDlg::DoubleClickItem);
}

QCursorSelectDlg::~QCursorSelectDlg()
{
    // The view and the model are child objects and outlive this body, so the view lets go of the
    // model before the records behind it are deleted.
    m_listView->setModel(nullptr);
    for (IBaseChunk *record : m_records)
        delete record;
    for (const QString &ref : qAsConst(m_imageRefs))
        ChunkImageRegistry::instance()->remove(ref);
}

bool QCursorSelectDlg::isHighlightFolder(const QString &folder)
{
    return folder.contains(QLatin1String("Hightlight"));
}

// Keeps the lower right part: a 100 x 100 picture gives the 60 x 60 pixels that start at (40, 40).
QImage QCursorSelectDlg::croppedHighlight(const QImage &image)
{
    return image.copy(
        int(image.width() * 0.4), int(image.height() * 0.4), int(image.width() * 0.6), int(image.height() * 0.6));
}

void QCursorSelectDlg::fillRecords()
{
    for (int i = 0; i < 8; ++i) {
        auto *record = new IBaseChunk;
        record->setName(QStringLiteral("title%1").arg(i));
        QString picture;
        if (i == 7) {
            picture = resourcePath(QStringLiteral("/image/cmb_add.png"));
        } else if (isHighlightFolder(m_folder) && i >= 4) {
            // The cropped picture has no file of its own, so it is registered in memory and its
            // reference stands where a path would. The destructor removes the references kept
            // here.
            picture = ChunkImageRegistry::instance()->add(boxPicture(m_folder, i));
            m_imageRefs.append(picture);
        } else {
            picture = cursorEffectImagePath(m_folder, i);
        }
        record->setImage(picture);
        m_records.push_back(record);
    }
    // The model gets the address of the vector, not a copy, so m_records must stay alive while the
    // model is used.
    m_model->setRecords(&m_records);
}

// A row out of range is ignored. Setting the current index does not emit clicked, so no choice is
// reported.
void QCursorSelectDlg::selectIndex(int row)
{
    if (row >= 0 && row < m_model->rowCount())
        m_listView->setCurrentIndex(m_model->index(row, 0));
}

bool QCursorSelectDlg::storeUserImage(const QString &folder, const QString &source)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        writeLog("[Preferences] cannot read the picture \"%s\"", source.toUtf8().constData());
        return false;
    }
    const QString target = cursorEffectImagePath(folder, kUserCursorImageIndex);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QString error;
    if (!writeFileAtomically(target, in.readAll(), &error)) {
        writeLog("[Preferences] cannot store the picture as \"%s\": %s", target.toUtf8().constData(),
            error.toUtf8().constData());
        return false;
    }
    return true;
}

void QCursorSelectDlg::OnClickItem(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    if (index.row() == kUserCursorImageIndex) {
        // The popup goes away before the file dialog opens, which is why the chooser gets the
        // popup's parent and not the popup.
        hide();
        const QString file = m_chooser ? m_chooser(parentWidget()) : QString();
        // Storing comes first, so a receiver that loads the picture finds the new one. The true
        // flag tells it that the picture changed even if the index did not.
        if (!file.isEmpty() && storeUserImage(m_folder, file))
            emit emitCurrIndex(kUserCursorImageIndex, true);
    } else {
        emit emitCurrIndex(index.row(), false);
    }
    hide();
}

void QCursorSelectDlg::DoubleClickItem(const QModelIndex &index)
{
    if (index.isValid())
        hide();
}

bool QCursorSelectDlg::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        hide();
    return QDialog::event(event);
}

void QCursorSelectDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(56, 55, 55));
    // After the first paint the size stays the same, so this resize does not set off another
    // paint.
    m_listView->resize(width(), height() - 2);
}

QImage QCursorSelectDlg::boxPicture(const QString &folder, int index)
{
    const QImage image(cursorEffectImagePath(folder, index));
    if (isHighlightFolder(folder) && index >= 4 && index <= 6)
        return croppedHighlight(image);
    return image;
}
