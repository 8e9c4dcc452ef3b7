/*
 * Builds and lays out a form for a recording's tags and keeps it in step with a
 * QVideoEditingSettings. loadTags brings the record in, keeps a copy in m_loaded and fills the
 * fields; the change signals of the fields then lead to updateTags, which reads the settings'
 * record, applies the change and writes it back. isModified and restoreOriginalTags work against
 * the copy. Attach the settings before the first show, because that show does the only automatic
 * load. Without settings the fields still work, but nothing is stored.
 */
#include "edit/ui/QAudioTagForm.h"

#include "app/base/Log.h"
#include "edit/CAudioTagEditor.h"
#include "edit/QVideoEditingSettings.h"
#include "edit/TagText.h"
#include "edit/ui/QLVButtonExtend.h"
#include "media/LVInfoManager.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVTextEdit.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/SkinFunctions.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTextEdit>

namespace {

// The folder of the last picture opened, shared by every form; "." until one is opened.
QString s_lastPictureFolder = QStringLiteral(".");

// The block the controls are laid out around, centred in the form.
constexpr int kBlockWidth = 532;
// Serves centring only. The left column itself comes to 6 * (25 + 20) + 56 = 326 pixels, so a
// changed control size does not move the block until this value is changed too.
constexpr int kBlockHeight = 318;
constexpr int kRowGap = 20;

// The controls are fixed to these sizes, which lets resizeEvent place them by plain arithmetic
// without a layout.
const QSize kCaptionSize(70, 25);
const QSize kOfSize(21, 25);
const QSize kFieldSize(125, 25);
const QSize kNumberSize(49, 25);
const QSize kCommentsSize(233, 56);
const QSize kCoverSize(125, 125);
const QSize kDeleteSize(31, 31);

// Compares the texts slot by slot through textAt, so a new text is covered as soon as Count and
// textAt include it. The known bits take no part: a difference in them alone is no change.
bool sameTags(const VEAudioTagInfo &a, const VEAudioTagInfo &b)
{
    for (int i = 0; i < VEAudioTagTexts::Count; ++i) {
        if (a.textAt(i) != b.textAt(i))
            return false;
    }
    return a.coverSize == b.coverSize;
}

// The record holds its texts as byte strings, so what the widgets give is encoded here before it
// is stored.
std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace

QAudioTagForm::QAudioTagForm(QWidget *parent)
    : QWidget(parent)
{
    // setupUi creates the widgets that initControls fills, styles and connects, so it has to run
    // first. No settings are attached yet, so a signal sent during this set-up gets no further
    // than updateTags.
    setupUi();
    m_loaded.clear();
    initControls();
}

QAudioTagForm::~QAudioTagForm() = default;

void QAudioTagForm::setupUi()
{
    setObjectName(QStringLiteral("QAudioTagForm"));
    setWindowTitle(QStringLiteral("Form"));
    resize(702, 545);

    // Takes the member pointer by reference, so one call both creates the label and stores it. The
    // form is the parent and deletes it.
    auto caption = [this](QLabel *&label, const char *name, const QSize &size) {
        label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setFixedSize(size);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Active, QPalette::WindowText, QColor(249, 227, 227));
        palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(249, 227, 227));
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
        label->setPalette(palette);
        setWidgetFont(label, 12);
    };
    caption(m_labTitle, "m_labTitle", kCaptionSize);
    caption(m_labAlbum, "m_labAlbum", kCaptionSize);
    caption(m_labArtist, "m_labArtist", kCaptionSize);
    caption(m_labComposer, "m_labComposer", kCaptionSize);
    caption(m_labGrouping, "m_labGrouping", kCaptionSize);
    caption(m_labCopyright, "m_labCopyright", kCaptionSize);
    caption(m_labComments, "m_labComments", kCaptionSize);
    caption(m_labDisc, "m_labDisc", kCaptionSize);
    caption(m_labTrack, "m_labTrack", kCaptionSize);
    caption(m_labYear, "m_labYear", kCaptionSize);
    caption(m_labGenre, "m_labGenre", kCaptionSize);
    caption(m_labCover, "m_labCover", kCaptionSize);
    caption(m_labDiscOf, "m_labDiscOf", kOfSize);
    caption(m_labTrackOf, "m_labTrackOf", kOfSize);

    auto field = [this](QLVLineEdit *&edit, const char *name, const QSize &size) {
        edit = new QLVLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setFixedSize(size);
    };
    field(m_editTitle, "m_editTitle", kFieldSize);
    field(m_editAlbum, "m_editAlbum", kFieldSize);
    field(m_editArtist, "m_editArtist", kFieldSize);
    field(m_editComposer, "m_editComposer", kFieldSize);
    field(m_editGrouping, "m_editGrouping", kFieldSize);
    field(m_editCopyright, "m_editCopyright", kFieldSize);
    field(m_editDisc1, "m_editDisc1", kNumberSize);
    field(m_editDisc2, "m_editDisc2", kNumberSize);
    field(m_editTrack1, "m_editTrack1", kNumberSize);
    field(m_editTrack2, "m_editTrack2", kNumberSize);
    field(m_editYear, "m_editYear", kFieldSize);

    m_editComments = new QLVTextEdit(this);
    m_editComments->setObjectName(QStringLiteral("m_editComments"));
    m_editComments->setFixedSize(kCommentsSize);

    m_editGenre = new QLVSDComboBox(this);
    m_editGenre->setObjectName(QStringLiteral("m_editGenre"));
    m_editGenre->setFixedSize(kFieldSize);

    m_btnTagImg = new QLVButtonExtend(this);
    m_btnTagImg->setObjectName(QStringLiteral("m_btnTagImg"));
    m_btnTagImg->setFixedSize(kCoverSize);

    m_btnDelete = new QLVBaseButton(this);
    m_btnDelete->setObjectName(QStringLiteral("m_btnDelete"));
    m_btnDelete->setFixedSize(kDeleteSize);
    // Stays hidden until setCoverImage has shown a picture that can be deleted.
    m_btnDelete->hide();
}

// Suggestions only: the box is editable, so a genre outside this list can be typed or loaded as
// well.
QStringList QAudioTagForm::genreNames()
{
    return { QStringLiteral("Alternative"), QStringLiteral("Blues"), QStringLiteral("Books&Spoken"),
        QStringLiteral("Children's Music"), QStringLiteral("Classical"), QStringLiteral("Comedy"),
        QStringLiteral("Dance"), QStringLiteral("Electronic"), QStringLiteral("Folk"), QStringLiteral("Hip Hop/Rap"),
        QStringLiteral("Holiday"), QStringLiteral("House"), QStringLiteral("Industrial"), QStringLiteral("Jazz"),
        QStringLiteral("Metal"), QStringLiteral("Pop"), QStringLiteral("Podcast"), QStringLiteral("R&B"),
        QStringLiteral("Religious"), QStringLiteral("Rock"), QStringLiteral("Trance") };
}

void QAudioTagForm::initControls()
{
    const QString frame = videoEditImagePath() + QStringLiteral("/edit_background.png");
    const QList<QLVLineEdit *> fields { m_editTitle, m_editAlbum, m_editArtist, m_editGrouping, m_editComposer,
        m_editCopyright, m_editDisc1, m_editDisc2, m_editTrack1, m_editTrack2, m_editYear };
    for (QLVLineEdit *edit : fields)
        edit->setFrameImage(frame);
    m_editComments->setFrameImage(frame);

    m_editGenre->setPopupItemHeight(20);
    m_editGenre->setArrowButtonRect(113, 10, 0, 0);
    m_editGenre->setContentMargins(0, 0, 12, 0);
    m_editGenre->setMaxVisibleItems(22);
    m_editGenre->addItems(genreNames());
    // Has to come before lineEdit() is used below: a combo box that is not editable has no line
    // edit and returns null.
    m_editGenre->setEditable(true);

    m_btnTagImg->setImagePath(videoEditImagePath() + QStringLiteral("/add_watermark_image.png"));
    m_btnTagImg->setFixedSize(kCoverSize);
    m_btnTagImg->setToolTip(tr("Add Image"));
    m_btnTagImg->setBackgroundColor(kPaletteDark);
    m_btnDelete->setImagePath(videoEditImagePath() + QStringLiteral("/delete_watermark_image.png"));
    m_btnDelete->setFixedSize(kDeleteSize);
    m_btnDelete->setToolTip(tr("Delete"));

    // A validator limits what can be typed, not what setText puts in, so a loaded disc or track
    // may still hold other text; joinNumberPair reads such text as 0.
    for (QLVLineEdit *edit : { m_editYear, m_editDisc1, m_editDisc2, m_editTrack1, m_editTrack2 })
        edit->setPositiveNumberValidator();

    // textChanged also fires when code sets the text, so loading runs through the same slots as
    // typing. It fires only when the text really differs.
    for (QLVLineEdit *edit : fields)
        connect(edit, &QLineEdit::textChanged, this, &QAudioTagForm::onTextChanged);
    connect(m_editGenre, &QComboBox::editTextChanged, this, &QAudioTagForm::genreTextChanged);
    connect(m_editComments->textEdit(), &QTextEdit::textChanged, this, &QAudioTagForm::onCommentsTextChanged);
    connect(m_btnTagImg, &QAbstractButton::clicked, this, &QAudioTagForm::setTagImage);
    connect(m_btnDelete, &QAbstractButton::clicked, this, &QAudioTagForm::onDeleteImage);

    m_labTitle->setText(tr("Title:"));
    m_labAlbum->setText(tr("Album:"));
    m_labArtist->setText(tr("Artist:"));
    m_labComposer->setText(tr("Composer:"));
    m_labGrouping->setText(tr("Grouping:"));
    m_labCopyright->setText(tr("Copyright:"));
    m_labComments->setText(tr("Comments:"));
    m_labDisc->setText(tr("Disc Num:"));
    m_labTrack->setText(tr("Track:"));
    m_labYear->setText(tr("Year:"));
    m_labGenre->setText(tr("Genre:"));
    m_labCover->setText(tr("Cover:"));
    m_labDiscOf->setText(tr("of"));
    m_labTrackOf->setText(tr("of"));

    // Searching direct children only reaches the form's own captions and leaves any labels nested
    // inside the controls alone.
    for (QLabel *label : findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        setWidgetColor(label, QPalette::WindowText, Qt::white);
        setWidgetFont(label, 12);
    }
    const QColor text(251, 251, 251);
    for (QLVLineEdit *edit : fields) {
        // The text colour goes into all three groups, so the palette holds no separate grey for a
        // field that offerTagsOf disables.
        QPalette palette = edit->palette();
        for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
            palette.setColor(group, QPalette::Text, text);
        edit->setEditPalette(palette);
        setWidgetFont(edit, 10);
    }
    // The line edit, the popup list and the inner text edit are widgets of their own, so each is
    // styled along with the control around it.
    const QList<QWidget *> texts { m_editGenre, m_editGenre->lineEdit(), m_editGenre->view(), m_editComments,
        m_editComments->textEdit() };
    for (QWidget *widget : texts) {
        setWidgetColor(widget, QPalette::Text, text);
        setWidgetFont(widget, 10);
    }
    m_editComments->textEdit()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editComments->setEditMargins(2, 2, 2, 2);
}

// Works on a fresh copy of the settings' record, so values that the change does not touch stay as
// the settings hold them. Without settings the change is not even called. The template is defined
// in this source file, so its callers have to be here too.
template <typename Change> void QAudioTagForm::updateTags(Change change)
{
    if (!m_settings)
        return;
    VEAudioTagInfo tags;
    m_settings->getAudioTagInfo(tags);
    change(tags);
    // What the user gave is known, as the file's own tags are once read; a field put back as it
    // was loaded is as known as it was then.
    tags.known = m_loaded.known;
    // Starting from the loaded bits drops those set by an edit since taken back. With loaded bits
    // 0b0001, a change in slot 2 gives 0b0101; once slot 2 is back to its loaded text, the result
    // is 0b0001 again.
    for (int i = 0; i < VEAudioTagTexts::Count; ++i)
        if (tags.textAt(i) != m_loaded.textAt(i))
            tags.known |= 1u << i;
    m_settings->setAudioTagInfo(tags);
}

// Only stores the pointer, which the form does not own, and fills nothing. Settings attached after
// the first show need a call of loadTags before their tags appear.
void QAudioTagForm::setEditSettings(QVideoEditingSettings *settings)
{
    m_settings = settings;
}

void QAudioTagForm::offerTagsOf(const QString &path)
{
    // Upper case is for the tip only: "song.wav" gives "A WAV file cannot keep this tag."
    const QString suffix = QFileInfo(path).suffix().toUpper();
    const uint32_t kept = keptTagKinds(audioFileTypeOfPath(path.toUtf8().constData()));
    const QString refused = tr("A %1 file cannot keep this tag.").arg(suffix);
    struct Field {
        int kind;
        QList<QWidget *> widgets;
    };
    // Each kind lists its caption and extra widgets beside the field, so they are switched
    // together. Widgets without an entry here stay enabled whatever the file type.
    const QList<Field> fields { { TagKindTitle, { m_labTitle, m_editTitle } },
        { TagKindArtist, { m_labArtist, m_editArtist } }, { TagKindAlbum, { m_labAlbum, m_editAlbum } },
        { TagKindGenre, { m_labGenre, m_editGenre } }, { TagKindYear, { m_labYear, m_editYear } },
        { TagKindTrack, { m_labTrack, m_editTrack1, m_labTrackOf, m_editTrack2 } },
        { TagKindComment, { m_labComments, m_editComments } },
        { TagKindCopyright, { m_labCopyright, m_editCopyright } },
        { TagKindPicture, { m_labCover, m_btnTagImg, m_btnDelete } },
        { TagKindComposer, { m_labComposer, m_editComposer } }, { TagKindGrouping, { m_labGrouping, m_editGrouping } },
        { TagKindDisc, { m_labDisc, m_editDisc1, m_labDiscOf, m_editDisc2 } } };
    for (const Field &field : fields) {
        // Kinds are bit positions in the mask: a kind of 3 is offered when kept & 8 is not zero.
        const bool offered = kept & (1u << field.kind);
        for (QWidget *widget : field.widgets) {
            widget->setEnabled(offered);
            // Offered, the picture's buttons have their own tips, the rest none.
            const QString ownTip = widget == m_btnTagImg ? tr("Add Image")
                : widget == m_btnDelete                  ? tr("Delete")
                                                         : QString();
            widget->setToolTip(offered ? ownTip : refused);
        }
    }
}

// Makes the settings' present record the new baseline. Called again after edits, it takes the
// edited tags as the loaded ones, and the earlier originals can no longer be restored.
void QAudioTagForm::loadTags()
{
    if (!m_settings)
        return;
    VEAudioTagInfo tags;
    m_settings->getAudioTagInfo(tags);
    // Loaded first: filling the fields tells of no change against it.
    m_loaded = tags;
    fillFields(VEAudioTagInfo(tags));
}

// Puts back the whole loaded record, cover and known bits included. The fields are not refilled
// and go on showing the edits until loadTags runs. Call it only after a load, since before that
// m_loaded is just a cleared record.
void QAudioTagForm::restoreOriginalTags()
{
    if (m_settings)
        m_settings->setAudioTagInfo(m_loaded);
}

// Compares the stored record, not a flag set by typing, so adding a letter to a title and removing
// it again leaves the form unmodified.
bool QAudioTagForm::isModified() const
{
    if (!m_settings)
        return false;
    VEAudioTagInfo current;
    m_settings->getAudioTagInfo(current);
    return !sameTags(current, m_loaded);
}

// UTF-8 is tried first because it can be checked, while nearly any bytes pass as single-byte text.
// A lone byte 0xE9 is not valid UTF-8 and so becomes "é"; plain ASCII reads the same either way.
QString QAudioTagForm::toDisplayText(const std::string &bytes)
{
    if (isValidUtf8(bytes.c_str()))
        return QString::fromUtf8(bytes.data(), int(bytes.size()));
    return QString::fromStdU16String(
        decodeTagText(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), TextSourceAnsi));
}

// Each field whose text changes here sends its signal and, with settings attached, writes the
// shown text to their record. The tags passed in must therefore be a separate copy, not the record
// being written.
void QAudioTagForm::fillFields(const VEAudioTagInfo &tags)
{
    m_editTitle->setText(toDisplayText(tags.title));
    m_editAlbum->setText(toDisplayText(tags.album));
    m_editArtist->setText(toDisplayText(tags.artist));
    m_editGrouping->setText(toDisplayText(tags.grouping));
    m_editComposer->setText(toDisplayText(tags.composer));
    m_editCopyright->setText(toDisplayText(tags.copyright));
    m_editComments->textEdit()->setPlainText(toDisplayText(tags.comment));

    QString first;
    QString second;
    splitNumberPair(QString::fromStdString(tags.disc), &first, &second);
    // This already joins the new first part with whatever the second field still shows. For "3/12"
    // over an old "1/10" the record briefly holds "3/10" and is complete after the next line.
    m_editDisc1->setText(first);
    m_editDisc2->setText(second);
    splitNumberPair(QString::fromStdString(tags.track), &first, &second);
    m_editTrack1->setText(first);
    m_editTrack2->setText(second);

    const QString year = QString::fromStdString(tags.year);
    // A record without a year falls back on the start of its date: "2021-05-03" shows as "2021".
    m_editYear->setText(year.isEmpty() ? QString::fromStdString(tags.date).left(4) : year);

    // Deselects any list entry, so a genre outside the list does not leave one selected. It has to
    // precede setEditText, because changing the index replaces the edit text.
    m_editGenre->setCurrentIndex(-1);
    m_editGenre->setEditText(QString::fromStdString(tags.genre));

    setCoverImage(tags.coverImage, tags.coverSize);
}

// "3/" gives "3" and "0", "/12" gives "0" and "12", and a lone "3" leaves the second part empty.
// Both pointers must be valid, and neither may point to text itself, as they are cleared before it
// is read.
void QAudioTagForm::splitNumberPair(const QString &text, QString *first, QString *second)
{
    first->clear();
    second->clear();
    if (text.isEmpty())
        return;
    QString pair = text;
    pair.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = pair.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        *first = pair;
        return;
    }
    *first = pair.left(slash);
    *second = pair.mid(slash + 1);
    if (first->isEmpty())
        *first = QStringLiteral("0");
    if (second->isEmpty())
        *second = QStringLiteral("0");
}

// toInt returns 0 for empty, non-numeric or too large text, so such a part counts as absent. "03"
// and "12" give "3/12", "3" and "0" give "3", and "0" and "12" give an empty string.
QString QAudioTagForm::joinNumberPair(const QString &first, const QString &second)
{
    const int number = first.toInt();
    const int total = second.toInt();
    if (number <= 0)
        return QString();
    QString joined = QString::number(number);
    if (total > 0)
        joined += QLatin1Char('/') + QString::number(total);
    return joined;
}

// Serves the single-line fields, with sender() telling which one changed. Disc and track each span
// two fields, so a change in either half reads both again. Called directly rather than by a
// signal, it finds no sender and changes no text.
void QAudioTagForm::onTextChanged(const QString &text)
{
    QObject *from = sender();
    updateTags([&](VEAudioTagInfo &tags) {
        if (from == m_editTitle)
            tags.title = utf8(text);
        else if (from == m_editAlbum)
            tags.album = utf8(text);
        else if (from == m_editArtist)
            tags.artist = utf8(text);
        else if (from == m_editComposer)
            tags.composer = utf8(text);
        else if (from == m_editGrouping)
            tags.grouping = utf8(text);
        else if (from == m_editCopyright)
            tags.copyright = utf8(text);
        else if (from == m_editDisc1 || from == m_editDisc2)
            tags.disc = utf8(joinNumberPair(m_editDisc1->text(), m_editDisc2->text()));
        else if (from == m_editTrack1 || from == m_editTrack2)
            tags.track = utf8(joinNumberPair(m_editTrack1->text(), m_editTrack2->text()));
        else if (from == m_editYear)
            tags.year = utf8(text);
    });
}

// The combo box reports a typed and a picked genre alike through its edit text, so one slot covers
// both.
void QAudioTagForm::genreTextChanged(const QString &text)
{
    updateTags([&](VEAudioTagInfo &tags) { tags.genre = utf8(text); });
}

void QAudioTagForm::onCommentsTextChanged()
{
    // QTextEdit's textChanged carries no text, so it is read from the widget.
    const QString text = m_editComments->textEdit()->toPlainText();
    updateTags([&](VEAudioTagInfo &tags) { tags.comment = utf8(text); });
}

// Checks the bytes first, then updates the button, then the record, so refused bytes touch
// neither. The size is stored as given and sameTags compares it: pass the byte count, and 0 when
// clearing.
bool QAudioTagForm::setCoverImage(const std::string &bytes, int size)
{
    // Bytes that are no picture would go into the audio file while the form shows no cover, so
    // nothing changes for them: the cover shown and stored stays. No bytes at all is the user's
    // Delete.
    if (!bytes.empty() && QImage::fromData(reinterpret_cast<const uchar *>(bytes.data()), int(bytes.size())).isNull()) {
        writeLog("[UI] QAudioTagForm: the chosen cover is not a picture (%d bytes); the cover is kept", size);
        return false;
    }
    QLVButtonImageData image;
    // The corners are inclusive, hence the - 1: a button 125 pixels wide has columns 0 to 124.
    image.right = m_btnTagImg->width() - 1;
    image.bottom = m_btnTagImg->height() - 1;
    // Copied rather than moved, because bytes is needed again for the record below.
    image.data = bytes;
    // Empty bytes get here too: the button then returns false and the delete button is hidden.
    const bool loaded = m_btnTagImg->setImageData(std::move(image));
    m_btnDelete->setVisible(loaded);
    updateTags([&](VEAudioTagInfo &tags) {
        tags.coverImage = bytes;
        tags.coverSize = size;
    });
    return loaded;
}

void QAudioTagForm::setTagImage()
{
    // The dialog opens in the last folder used if it still exists, else in the pictures folder,
    // else in the home folder.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // "." exists as the current directory, so without the first test the starting value would pass
    // for a folder the user had chosen.
    if (s_lastPictureFolder != QLatin1String(".") && QDir(s_lastPictureFolder).exists())
        folder = s_lastPictureFolder;
    const QString path = QFileDialog::getOpenFileName(this, tr("Open"), folder,
        tr("All Supported Formats(%1)").arg(QStringLiteral("*.jpg *.png")), nullptr, QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    // Remembered before the file is read, so the next dialog opens here even if this file is
    // refused.
    s_lastPictureFolder = QFileInfo(path).absolutePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        writeLog("[UI] QAudioTagForm: cannot read the cover %s: %s", qUtf8Printable(path),
            qUtf8Printable(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    if (setCoverImage(bytes.toStdString(), bytes.size()))
        m_coverPath = path;
}

// Empty bytes are setCoverImage's way of clearing: the button, the delete button and the record
// all follow from that one call.
void QAudioTagForm::onDeleteImage()
{
    setCoverImage(std::string(), 0);
    m_coverPath.clear();
}

void QAudioTagForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_loadedOnce)
        return;
    // Only the first show loads. Loading on a later one would make the edited tags the baseline,
    // and isModified and restoreOriginalTags would lose the originals.
    m_loadedOnce = true;
    loadTags();
}

// The controls keep their sizes, so a resize only moves them. At the initial 702 x 545, x0 is (702
// - 1 - 532) / 2 = 84 and y0 is (545 - 1 - 318) / 2 = 113.
void QAudioTagForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int x0 = (width() - 1 - kBlockWidth) / 2;
    const int y0 = (height() - 1 - kBlockHeight) / 2;

    // Left column: caption, then its field 8 pixels to the right; each row 20 pixels below the
    // field above.
    const int captionX = x0 - 10;
    const int fieldX = captionX + kCaptionSize.width() + 8;
    int y = y0;
    const QList<QPair<QLabel *, QWidget *>> left { { m_labTitle, m_editTitle }, { m_labAlbum, m_editAlbum },
        { m_labArtist, m_editArtist }, { m_labComposer, m_editComposer }, { m_labGrouping, m_editGrouping },
        { m_labCopyright, m_editCopyright }, { m_labComments, m_editComments } };
    for (const auto &row : left) {
        row.first->move(captionX, y);
        row.second->move(fieldX, y);
        y += row.second->height() + kRowGap;
    }

    // Right column, right-aligned: the number pairs, then year, genre and cover with their
    // captions 9 pixels to the left.
    const int edge = width() - x0 - 10;
    y = y0;
    // Placed from right to left, as each position depends on its right neighbour. At the initial
    // width edge is 608, which puts the second field at 559, "of" at 531, the first field at 482
    // and the caption at 404.
    auto pairRow = [&](QLabel *caption, QLVLineEdit *first, QLabel *of, QLVLineEdit *second) {
        second->move(edge - second->width(), y);
        of->move(second->x() - 7 - of->width(), y);
        first->move(of->x() - first->width(), y);
        caption->move(first->x() - 8 - caption->width(), y);
        y += second->height() + kRowGap;
    };
    pairRow(m_labDisc, m_editDisc1, m_labDiscOf, m_editDisc2);
    pairRow(m_labTrack, m_editTrack1, m_labTrackOf, m_editTrack2);
    // The gap is 9 here, not 8, because a 125 pixel field starts at 608 - 125 = 483, one pixel
    // right of the first number field. Captions of both row kinds thus line up at 404.
    auto fieldRow = [&](QLabel *caption, QWidget *field) {
        field->move(edge - field->width(), y);
        caption->move(field->x() - 9 - caption->width(), y);
        y += field->height() + kRowGap;
    };
    fieldRow(m_labYear, m_editYear);
    fieldRow(m_labGenre, m_editGenre);
    fieldRow(m_labCover, m_btnTagImg);
    // Sits in the cover's top right corner, overlapping it, and is raised so that it is drawn
    // above the cover and gets the clicks there.
    m_btnDelete->move(m_btnTagImg->x() + m_btnTagImg->width() - m_btnDelete->width(), m_btnTagImg->y());
    m_btnDelete->raise();
}
