/*
 * Lays the audio tag form out in two columns inside a dialog of fixed size. QAudioTagForm supplies
 * the fields, and QID3InfoWidget looks them up by object name, sizes them once in its constructor
 * and places them on each resize; a part that is not found is passed over. The dialog's relayout
 * gives the form its rectangle, and that resize in turn places the fields. Settings and file path
 * go straight to the form, so the dialog itself only decides whether the tags are put back on
 * leaving.
 */
#include "library/ui/QAudioID3TagDlg.h"

#include "app/base/AppPaths.h"
#include "edit/ui/QLVButtonExtend.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVTextEdit.h"

#include "ui/frame/QLVStandardDialog.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"
#include <QTextEdit>

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace {

// The form's grid: captions end at these x, fields start at these x; rows 21 px high, 12 apart.
constexpr int kLeftCaptionEnd = 85;
constexpr int kLeftFieldX = 94;
constexpr int kRightCaptionEnd = 297;
// Captions in both columns stop 9 px short of their fields: 94 - 85 and 306 - 297.
constexpr int kRightFieldX = 306;
constexpr int kFirstRowY = 30;
constexpr int kRowHeight = 21;
constexpr int kRowGap = 12;
constexpr int kFieldWidth = 110;
constexpr int kNumberWidth = 42;
// The last pixel column of the comments box, not one past it, hence the + 1 where its width is
// worked out: 248 - 94 + 1 = 155.
constexpr int kCommentsRight = 248;
constexpr int kCommentsHeight = 48;
constexpr int kPairGap = 8;

constexpr QSize kDialogSize(474, 383);

// The caption right-aligned to end at x, centred on the field's row.
void placeCaption(QWidget *caption, int endX, const QWidget *field)
{
    // Either may be null, since callers pass lookup results unchecked. The caption's current width
    // is used, so it must have its final size by now.
    if (caption && field)
        caption->move(endX - caption->width(), field->y() + (field->height() - caption->height()) / 2);
}

} // namespace

QID3InfoWidget::QID3InfoWidget(QWidget *parent)
    : QAudioTagForm(parent)
{
    if (auto *genre = part<QLVSDComboBox>("m_editGenre")) {
        styleSDComboBox1(genre, kFieldWidth, kRowHeight);
        genre->setFixedSize(kFieldWidth, kRowHeight);
        genre->setContentsMargins(3, 0, 4, 1);
        if (QLineEdit *line = genre->lineEdit()) {
            setWidgetFont(line, 12);
            setWidgetColor(line, QPalette::Text, Qt::white);
        }
    }
    for (const char *name : { "m_editTitle", "m_editAlbum", "m_editArtist", "m_editComposer", "m_editGrouping",
             "m_editCopyright", "m_editYear" })
        if (auto *field = part<QWidget>(name))
            field->setFixedSize(kFieldWidth, kRowHeight);
    // Two number boxes and the two gaps take 42 + 8 + 8 + 42 = 100 px; the "of" label between them
    // comes on top of that.
    for (const char *name : { "m_editDisc1", "m_editDisc2", "m_editTrack1", "m_editTrack2" })
        if (auto *field = part<QWidget>(name))
            field->setFixedSize(kNumberWidth, kRowHeight);
    if (auto *comments = part<QLVTextEdit>("m_editComments")) {
        comments->setFixedSize(kCommentsRight - kLeftFieldX + 1, kCommentsHeight);
        // The focus goes to the inner editor, not to the box around it, so the filter has to sit
        // there.
        comments->textEdit()->installEventFilter(this);
    }
    for (const char *name : { "m_labDiscOf", "m_labTrackOf" })
        if (auto *of = part<QLabel>(name)) {
            // adjustSize stays within a widget's size limits, so these are lifted first; the label
            // can then take the size of its text, and pairRow places the second number box by that
            // width.
            of->setMinimumSize(0, 0);
            of->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            of->adjustSize();
        }
}

void QID3InfoWidget::resizeEvent(QResizeEvent *event)
{
    // Calls QWidget's handler rather than QAudioTagForm's, so the positions set below are the only
    // ones applied here.
    QWidget::resizeEvent(event);
    int y = kFirstRowY;
    const QList<QPair<const char *, const char *>> left { { "m_labTitle", "m_editTitle" },
        { "m_labAlbum", "m_editAlbum" }, { "m_labArtist", "m_editArtist" }, { "m_labComposer", "m_editComposer" },
        { "m_labGrouping", "m_editGrouping" }, { "m_labCopyright", "m_editCopyright" } };
    // Rows start at 30, 63, 96, 129, 162 and 195, which leaves the comments box at 228. A missing
    // field does not advance y, so the rows below it close up.
    for (const auto &row : left) {
        QWidget *field = part<QWidget>(row.second);
        if (!field)
            continue;
        field->move(kLeftFieldX, y);
        placeCaption(part<QWidget>(row.first), kLeftCaptionEnd, field);
        y += kRowHeight + kRowGap;
    }
    if (QWidget *comments = part<QWidget>("m_editComments")) {
        comments->move(kLeftFieldX, y);
        if (QWidget *caption = part<QWidget>("m_labComments"))
            caption->move(kLeftCaptionEnd - caption->width(), y); // level with the top of the box
    }

    y = kFirstRowY;
    // Places a "number of number" row, all three parts or none. It advances the shared y only when
    // it placed the row, so Year, Genre and the cover follow on without a gap.
    const auto pairRow = [&](const char *caption, const char *first, const char *of, const char *second) {
        QWidget *a = part<QWidget>(first);
        QWidget *ofLabel = part<QWidget>(of);
        QWidget *b = part<QWidget>(second);
        if (!a || !ofLabel || !b)
            return;
        a->move(kRightFieldX, y);
        ofLabel->move(a->x() + a->width() + kPairGap, y + (kRowHeight - ofLabel->height()) / 2);
        b->move(ofLabel->x() + ofLabel->width() + kPairGap, y);
        placeCaption(part<QWidget>(caption), kRightCaptionEnd, a);
        y += kRowHeight + kRowGap;
    };
    pairRow("m_labDisc", "m_editDisc1", "m_labDiscOf", "m_editDisc2");
    pairRow("m_labTrack", "m_editTrack1", "m_labTrackOf", "m_editTrack2");
    using Row = QPair<const char *, const char *>;
    for (const Row &row : { Row("m_labYear", "m_editYear"), Row("m_labGenre", "m_editGenre") }) {
        QWidget *field = part<QWidget>(row.second);
        if (!field)
            continue;
        field->move(kRightFieldX, y);
        placeCaption(part<QWidget>(row.first), kRightCaptionEnd, field);
        y += kRowHeight + kRowGap;
    }
    QWidget *cover = part<QWidget>("m_btnTagImg");
    if (!cover)
        return;
    cover->move(kRightFieldX, y);
    if (QWidget *caption = part<QWidget>("m_labCover"))
        caption->move(kRightCaptionEnd - caption->width(), y);
    // The button lies over the cover's top right corner, their right edges level; it is raised
    // because a sibling higher in the stacking order would hide it.
    if (QWidget *remove = part<QWidget>("m_btnDelete")) {
        remove->move(cover->x() + cover->width() - remove->width(), y);
        remove->raise();
    }
}

bool QID3InfoWidget::eventFilter(QObject *watched, QEvent *event)
{
    auto *comments = part<QLVTextEdit>("m_editComments");
    if (comments && watched == comments->textEdit()
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        comments->update();
    // The focus events are only observed and still passed on, so the editor handles them as usual.
    return QAudioTagForm::eventFilter(watched, event);
}

QAudioID3TagDlg::QAudioID3TagDlg(QWidget *parent)
    : QLVDialog(parent)
    , m_btnMin(new QLVBaseButton(this))
    , m_btnCancel(new QLVBaseButton(this))
    , m_btnRestore(new QLVBaseButton(this))
    , m_btnMax(new QLVBaseButton(this))
    , m_btnOK(new QLVBaseButton(this))
    , m_wgtTag(new QID3InfoWidget(this))
{
    setObjectName(QStringLiteral("QAudioID3TagDlg"));
    m_btnMin->setObjectName(QStringLiteral("m_btnMin"));
    m_btnCancel->setObjectName(QStringLiteral("m_btnCancel"));
    m_btnRestore->setObjectName(QStringLiteral("m_btnRestore"));
    m_btnMax->setObjectName(QStringLiteral("m_btnMax"));
    m_btnOK->setObjectName(QStringLiteral("m_btnOK"));
    m_wgtTag->setObjectName(QStringLiteral("m_wgtTag"));
    resize(400, 300);

    styleDialogBg4(this);
    // Sets the minimum and maximum size alike, so the 400 x 300 above does not last.
    setFixedSize(kDialogSize);
    setTitle(tr("Tags"));
    styleCommonColorButton(m_btnOK);
    m_btnOK->setText(tr("OK"));
    styleCommonButton(m_btnCancel);
    m_btnCancel->setText(tr("Cancel"));
    // Null until here, and relayout uses it without a check, so relayout must not run earlier.
    m_btnClose
        = QLVStandardDialog::makeTitleButton(this, nullptr, resourcePath(QStringLiteral("/image/btn_Close.png")), true);
    m_btnClose->setObjectName(QStringLiteral("m_btnClose"));
    m_btnClose->setToolTip(tr("Close"));
    connect(m_btnOK, &QLVBaseButton::clicked, this, &QAudioID3TagDlg::OnBtnOK);
    connect(m_btnCancel, &QLVBaseButton::clicked, this, &QAudioID3TagDlg::OnCancel);
    connect(m_btnClose, &QLVBaseButton::clicked, this, &QAudioID3TagDlg::OnCancel);
    m_btnMax->hide();
    m_btnRestore->hide();
    m_btnMin->hide();
}

void QAudioID3TagDlg::setEditSettings(QVideoEditingSettings *settings)
{
    // The settings must be in the form before loadTags, which takes no argument and works on what
    // the form holds.
    m_wgtTag->setEditSettings(settings);
    m_wgtTag->loadTags();
}

void QAudioID3TagDlg::setFilePath(const QString &path)
{
    m_wgtTag->offerTagsOf(path);
}

void QAudioID3TagDlg::relayout()
{
    const int W = width();
    const int H = height();
    m_btnClose->move(W - 8 - m_btnClose->width(), 8);
    // The bottom 58 px hold the buttons, centred in the upper 50 of them. At height 383 the band
    // starts at 325, and a button 30 px high sits at 335.
    const int bandTop = H - 58;
    m_btnCancel->move(W - 28 - m_btnCancel->width(), bandTop + (50 - m_btnCancel->height()) / 2);
    // Placed from Cancel's position, so Cancel has to be moved first.
    m_btnOK->move(m_btnCancel->x() - 16 - m_btnOK->width(), m_btnCancel->y());
    // Both corners are inclusive: at 474 x 383 the form spans x 8 to 465 and y 38 to 324, ending
    // just above the button band.
    m_wgtTag->setGeometry(QRect(QPoint(8, 38), QPoint(W - 9, H - 59)));
}

void QAudioID3TagDlg::OnBtnOK()
{
    // Nothing to save here, as the edits are already in the settings.
    accept();
}

void QAudioID3TagDlg::OnCancel()
{
    // Comes before reject, which emits its signals at once: whoever reacts to them then finds the
    // old tags in the settings.
    m_wgtTag->restoreOriginalTags();
    reject();
}
