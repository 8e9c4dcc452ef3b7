/*
 * Lets the user pick, open and reset three output folders, working on copies of the paths held in
 * the page. The constructor builds the controls, loads the copies from the project settings and
 * shows them; choosing a folder or resetting changes only the copies and their fields. apply()
 * alone writes them back, so a page dropped without it leaves the stored paths as they were.
 * Folders on disk are another matter: "Change" and "Open" create a missing one at once.
 */
#include "preferences/QOutputPathSettingWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/OutputPathSetting.h"
#include "config/QProjectSetting.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/frame/ToolkitUtilities.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>

namespace {

// Asked for at each use instead of being kept. It may be null, and both the constructor and
// apply() test for that.
QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

// Qt's own folder dialog, so that it behaves the same on every desktop (and tests can drive it).
QString askFolder(QWidget *parent, const QString &start)
{
    // A cancelled dialog gives a null string, which chooseFolder() takes as "keep the old folder".
    return QFileDialog::getExistingDirectory(
        parent, QObject::tr("Save to"), start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

void ensureFolder(const QString &folder)
{
    // The order of the tests matters: mkpath(), which also creates missing parents, runs only for
    // a named folder that is absent. A failure is only logged, and the callers carry on with the
    // path.
    if (!folder.isEmpty() && !QDir(folder).exists() && !QDir().mkpath(folder))
        writeLog("[Preferences] cannot create the folder \"%s\"", folder.toUtf8().constData());
}

} // namespace

QOutputPathSettingWgt::QOutputPathSettingWgt(QWidget *parent)
    : QBaseSettingWgt(parent)
    , m_chooser(askFolder)
{
    setObjectName(QStringLiteral("QOutputPathSettingWgt"));
    setBackgroundColor(kPaletteDark);
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        styleLabel(l, 0, 0, 12, QString(), false);
        return l;
    };
    // Read-only, so that the text changes only through showFolder() and stays in step with the
    // stored path.
    auto field = [this](const char *name) {
        auto *edit = new QLVLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        stylePathEdit(edit);
        edit->setReadOnly(true);
        edit->resize(276, 17);
        return edit;
    };
    auto button = [this](const char *name, const char *image, const QString &tip) {
        auto *b = new QLVBaseButton(this);
        b->setObjectName(QLatin1String(name));
        b->setImagePath(resourcePath(QLatin1String(image)), false);
        b->setToolTip(tip);
        return b;
    };
    m_labVideo = label("m_labVideo");
    m_labAudio = label("m_labAudio");
    m_labSnapshot = label("m_labSnapshot");
    m_leVideo = field("m_leVideo");
    m_leAudio = field("m_leAudio");
    m_leSnapshot = field("m_leSnapshot");
    const char *select = "/image/settingdlg/btn_select_path.png";
    const char *open = "/image/settingdlg/btn_open.png";
    m_btnVideoSelectPath = button("m_btnVideoSelectPath", select, tr("Change"));
    m_btnAudioSelectPath = button("m_btnAudioSelectPath", select, tr("Change"));
    m_btnSnapshotSelectPath = button("m_btnSnapshotSelectPath", select, tr("Change"));
    m_btnVideoOpenPath = button("m_btnVideoOpenPath", open, tr("Open"));
    m_btnAudioOpenPath = button("m_btnAudioOpenPath", open, tr("Open"));
    m_btnSnapshotOpenPath = button("m_btnSnapshotOpenPath", open, tr("Open"));
    // The slot and object names fit the pattern that QMetaObject::connectSlotsByName() looks for.
    // Calling that on this page as well would connect each click twice.
    connect(
        m_btnVideoSelectPath, &QAbstractButton::clicked, this, &QOutputPathSettingWgt::on_m_btnVideoSelectPath_clicked);
    connect(
        m_btnAudioSelectPath, &QAbstractButton::clicked, this, &QOutputPathSettingWgt::on_m_btnAudioSelectPath_clicked);
    connect(m_btnSnapshotSelectPath, &QAbstractButton::clicked, this,
        &QOutputPathSettingWgt::on_m_btnSnapshotSelectPath_clicked);
    connect(m_btnVideoOpenPath, &QAbstractButton::clicked, this, &QOutputPathSettingWgt::on_m_btnVideoOpenPath_clicked);
    connect(m_btnAudioOpenPath, &QAbstractButton::clicked, this, &QOutputPathSettingWgt::on_m_btnAudioOpenPath_clicked);
    connect(m_btnSnapshotOpenPath, &QAbstractButton::clicked, this,
        &QOutputPathSettingWgt::on_m_btnSnapshotOpenPath_clicked);

    // Without settings the three paths stay empty and the fields blank.
    if (QProjectSetting *s = settings()) {
        m_video = s->outputPath.strVideoOPath;
        m_audio = s->outputPath.strAudioOPath;
        m_snapshot = s->outputPath.strSnapshotOPath;
    }
    showFolder(m_video, m_leVideo);
    showFolder(m_audio, m_leAudio);
    showFolder(m_snapshot, m_leSnapshot);
    connect(m_btnReset, &QAbstractButton::clicked, this, &QOutputPathSettingWgt::ResetDefault);
    // Comes last because it sets the texts of the labels and the reset button and then places
    // every row, so all controls have to exist.
    retranslateUi();
}

QString QOutputPathSettingWgt::pageTitle() const
{
    return tr("Files");
}

void QOutputPathSettingWgt::retranslateUi()
{
    QBaseSettingWgt::retranslateUi();
    m_btnReset->setText(tr("Reset"));
    m_labVideo->setText(tr("Video output folder:"));
    m_labAudio->setText(tr("Audio output folder:"));
    m_labSnapshot->setText(tr("Screenshot output folder:"));
    // relayout() centres a label by its height, so the labels take the size of their new text
    // first.
    for (QLabel *label : { m_labVideo, m_labAudio, m_labSnapshot })
        label->adjustSize();
    relayout();
}

void QOutputPathSettingWgt::apply()
{
    QProjectSetting *s = settings();
    if (!s)
        return;
    s->outputPath.strVideoOPath = m_video;
    s->outputPath.strAudioOPath = m_audio;
    s->outputPath.strSnapshotOPath = m_snapshot;
}

void QOutputPathSettingWgt::ResetDefault()
{
    m_video = OutputPathSetting::defaultVideoPath();
    m_audio = OutputPathSetting::defaultAudioPath();
    m_snapshot = OutputPathSetting::defaultSnapshotPath();
    showFolder(m_video, m_leVideo);
    showFolder(m_audio, m_leAudio);
    showFolder(m_snapshot, m_leSnapshot);
}

// folder is a reference to one of the page's paths, so the assignment below updates the member
// that apply() later stores. The folder is created first to give the chooser an existing place to
// start.
void QOutputPathSettingWgt::chooseFolder(QString &folder, QLVLineEdit *field)
{
    ensureFolder(folder);
    // An empty chooser counts as a cancelled one, so path and field stay untouched.
    const QString answer = m_chooser ? m_chooser(this, folder) : QString();
    if (answer.isEmpty())
        return;
    folder = answer;
    showFolder(folder, field);
}

void QOutputPathSettingWgt::openFolder(const QString &folder)
{
    // Opens the path shown on the page, applied or not, and creates it first so that the file
    // manager has something to show.
    ensureFolder(folder);
    showFileInExplorer(folder.toUtf8());
}

void QOutputPathSettingWgt::showFolder(const QString &folder, QLVLineEdit *field)
{
    // Native separators are for display only; the stored path keeps its own form. The tooltip
    // carries the whole path, and home(false) puts the cursor at the start without selecting, so a
    // long path shows its beginning.
    const QString text = QDir::toNativeSeparators(folder);
    field->setText(text);
    field->setToolTip(text);
    field->home(false);
}

void QOutputPathSettingWgt::relayout()
{
    QBaseSettingWgt::relayout();
    // A layout asked for before the fields exist has nothing to place.
    if (!m_leSnapshot)
        return;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. A title at 20 with
    // height 16 has its bottom at 35, so the first field starts at 66.
    int y = m_labTitle->geometry().bottom() + 1 + 30;
    const struct {
        QLabel *label;
        QLVLineEdit *field;
        QLVBaseButton *change;
        QLVBaseButton *open;
    } rows[] = { { m_labVideo, m_leVideo, m_btnVideoSelectPath, m_btnVideoOpenPath },
        { m_labAudio, m_leAudio, m_btnAudioSelectPath, m_btnAudioOpenPath },
        { m_labSnapshot, m_leSnapshot, m_btnSnapshotSelectPath, m_btnSnapshotOpenPath } };
    for (const auto &row : rows) {
        // isHidden() and not !isVisible(): on a page that is not shown yet the fields are not
        // visible, but still need their places. A hidden row leaves y alone and so leaves no gap.
        if (row.field->isHidden())
            continue;
        row.field->move(213, y);
        const int middle = y + row.field->height() / 2;
        row.label->move(60, middle - row.label->height() / 2);
        // x + width - 1 is the field's last column. With x 213 and width 276 that is 488, so the
        // button starts at 490 and one column stays free.
        row.change->move(row.field->x() + row.field->width() - 1 + 2, middle - row.change->height() / 2);
        row.open->move(row.change->x() + row.change->width() - 1 + 17, middle - row.open->height() / 2);
        // A field 17 high at 66 ends at 82 and puts the next row at 113, a step of 47.
        y = row.field->geometry().bottom() + 1 + 30;
    }
}
