/*
 * Runs trim exports for a dialog, one at a time. startConvert picks a free output name for the
 * stored task and hands the job to a fresh converter, whose callback emits seedConvertPro from the
 * job thread. That report reaches UpdataConverPro on the GUI thread, which turns it into progress
 * and finish signals and clears m_running. The state members therefore change on the GUI thread
 * only and need no lock. mediaCoverImage stands apart and uses an engine handle of its own.
 */
#include "media/LVConverterObject.h"

#include "engine/nxc_info.h"
#include "engine/nxc_record.h"

#include <QFileInfo>

#include <cerrno>

namespace {

// The job thread's progress, carried to the GUI thread by a queued signal.
void convertProgressCallback(int value, void *user, int state)
{
    // This is the pointer startConvert passed as user, so the object has to outlive the job; its
    // destructor ends the job first.
    auto *object = static_cast<LVConverterObject *>(user);
    emit object->seedConvertPro(uint32_t(value), convertState(state));
}

constexpr int kIndexDigits = 3;

} // namespace

ConvertTaskInfo::ConvertTaskInfo(const ConvertTaskInfo &other)
{
    *this = other;
}

ConvertTaskInfo &ConvertTaskInfo::operator=(const ConvertTaskInfo &other)
{
    if (this == &other)
        return *this;
    // A unique_ptr cannot be copied, so the job is cloned; a task without a job clears the one
    // held here.
    job.reset(other.job ? new MediaJobParams(*other.job) : nullptr);
    outputFolder = other.outputFolder;
    inputPath = other.inputPath;
    inputExtension = other.inputExtension;
    inputName = other.inputName;
    editConfig = other.editConfig;
    outputPath = other.outputPath;
    outputName = other.outputName;
    return *this;
}

void ConvertTaskInfo::reset()
{
    *this = ConvertTaskInfo();
}

LVConverterObject::LVConverterObject(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<convertState>("convertState");
    qRegisterMetaType<uint32_t>("uint32_t");
    // The automatic connection compares threads at each emit, so reports from the job thread are
    // queued, their arguments copied by the types registered above.
    connect(this, &LVConverterObject::seedConvertPro, this, &LVConverterObject::UpdataConverPro);
}

LVConverterObject::~LVConverterObject()
{
    // ReleaseAVConverter stops and joins a job that still runs before anything here goes.
    ReleaseAVConverter(m_converter);
    m_converter = nullptr;
}

void LVConverterObject::setTask(const ConvertTaskInfo &task)
{
    m_task = task;
}

// For "clip_Trim_001.mp4" the base becomes "clip", and with 001 already on disk the result is
// "clip_Trim_002.mp4". The index width is a minimum, so 1000 gives "clip_Trim_1000.mp4".
QString LVConverterObject::outputPathFor(const QString &folder, const QString &inputName, QString *name)
{
    const int dot = inputName.lastIndexOf(QLatin1Char('.'));
    QString base = dot >= 0 ? inputName.left(dot) : inputName;
    const QString extension = dot >= 0 ? inputName.mid(dot + 1) : QString();
    const int trim = base.lastIndexOf(QLatin1String("_Trim"));
    if (trim >= 0)
        base.truncate(trim);
    for (int index = 1;; ++index) {
        const QString number = QStringLiteral("%1").arg(index, kIndexDigits, 10, QLatin1Char('0'));
        const QString fileName = dot >= 0 ? QStringLiteral("%1_Trim_%2.%3").arg(base, number, extension)
                                          : QStringLiteral("%1_Trim_%2").arg(base, number);
        const QString path = folder + fileName;
        if (!QFileInfo::exists(path)) {
            if (name)
                *name = fileName;
            return path;
        }
    }
}

void LVConverterObject::startConvert()
{
    m_cancelled = false;
    m_failedForFullDisk = false;
    const QByteArray input = m_task.inputPath.toUtf8();
    QString name;
    const QString path = outputPathFor(m_task.outputFolder, m_task.inputName, &name);
    m_task.outputName = name;
    if (path.isEmpty())
        return;
    m_task.outputPath = path;
    const QByteArray output = path.toUtf8();
    ReleaseAVConverter(m_converter);
    m_converter = CreateAVConverter();
    // Goes out before the job is tried, so a start that fails below still gives listeners a start
    // followed by a finish.
    emit emitConvertedStart();
    const bool started = m_converter && m_task.job
        && m_converter->StartConvert(
            input.constData(), output.constData(), m_task.job.get(), this, convertProgressCallback);
    if (started) {
        m_running = 1;
    } else {
        const int error = m_converter ? m_converter->StartWriteError() : 0;
        m_failedForFullDisk = error == ENOSPC || error == EDQUOT;
        emit emitConvertedFinish(false);
    }
}

void LVConverterObject::stopConvert()
{
    m_cancelled = true;
    if (m_converter) {
        m_converter->StopConvert();
        ReleaseAVConverter(m_converter);
        m_converter = nullptr;
    }
    m_running = 0;
}

void LVConverterObject::UpdataConverPro(uint32_t pro, convertState state)
{
    if (state == ConvertStopped) {
        // The value is the error number of the failed write; the progress goes back to 0.
        m_running = 0;
        // In this state pro is an error number, not a percentage. Both members are set before the
        // signals, so a slot they call already reads the final isRunning and failedForFullDisk.
        m_failedForFullDisk = pro == ENOSPC || pro == EDQUOT;
        emit emitConvertProgress(0);
        emit emitConvertedFinish(false);
        return;
    }
    emit emitConvertProgress(pro);
    if (state != ConvertProgress)
        m_running = 0;
    if (state == ConvertFinished)
        emit emitConvertedFinish(true);
    else if (state != ConvertProgress)
        emit emitConvertedFinish(false);
}

QImage mediaCoverImage(const QString &path)
{
    nxc_info *info = nxc_info_create(-1);
    QImage image;
    if (nxc_info_open(info, path.toUtf8().constData())) {
        const auto *cover = static_cast<const nxc_blob *>(nxc_info_get_metadata(info, "cover_image"));
        if (cover) {
            image.loadFromData(static_cast<const uchar *>(nxc_blob_data(cover)), int(nxc_blob_size(cover)));
        } else if (void *picture = nxc_info_get_thumbnail(info, 0, 0, 1, 0, 0, 0)) {
            // The bytes are decoded into the image's own memory, so the engine's picture can be
            // released at once and the handle closed before the image is returned.
            image.loadFromData(static_cast<const uchar *>(picture), int(nxc_image_size(picture)));
            nxc_info_release_image(info, picture);
        }
    }
    nxc_info_close(info);
    nxc_info_release(info);
    return image;
}
