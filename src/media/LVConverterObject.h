// The trim and export job a dialog drives: one export task, the name of its output, a conversion
// job started and stopped on the GUI thread, and its progress as Qt signals. Beside it, the probe
// of a finished file's cover picture.
#pragma once

#include "media/CAVConverter.h"
#include "media/records/MediaJobParams.h"
#include "media/records/VEEditConfig.h"

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

Q_DECLARE_METATYPE(convertState)

// One export task; copies are deep.
struct ConvertTaskInfo {
    ConvertTaskInfo() = default;
    ConvertTaskInfo(const ConvertTaskInfo &other);
    ConvertTaskInfo &operator=(const ConvertTaskInfo &other);
    void reset();

    std::unique_ptr<MediaJobParams> job;
    QString outputFolder; // ends with a separator: it goes straight in front of the name
    QString inputPath;
    QString inputExtension;
    QString inputName; // with its extension
    VEEditConfig editConfig;
    QString outputPath; // set by startConvert
    QString outputName; // set by startConvert, without the folder
};

class LVConverterObject : public QObject {
    Q_OBJECT
public:
    explicit LVConverterObject(QObject *parent = nullptr);
    ~LVConverterObject() override;

    void setTask(const ConvertTaskInfo &task);
    ConvertTaskInfo task() const { return m_task; }
    void startConvert();
    void stopConvert();
    bool isRunning() const { return m_running != 0; }
    // Whether the last job failed because the disk (or the user's quota) is full.
    bool failedForFullDisk() const { return m_failedForFullDisk; }

    // "<folder><base>_Trim_NNN.<ext>" with the smallest free index from 001; a base that already
    // ends in an export's suffix is cut at its last "_Trim". Sets *name to the file name alone.
    static QString outputPathFor(const QString &folder, const QString &inputName, QString *name);

signals:
    void seedConvertPro(uint32_t pro, convertState state);
    void emitConvertedStart();
    void emitConvertedFinish(bool ok);
    void emitConvertProgress(uint pro);

private slots:
    void UpdataConverPro(uint32_t pro, convertState state);

private:
    ConvertTaskInfo m_task;
    IAVConverter *m_converter = nullptr;
    int m_running = 0;
    bool m_cancelled = false;
    bool m_failedForFullDisk = false;
};

// The file's embedded cover, else its first picture; a null image when the picture tried does not
// decode or the file cannot be opened.
QImage mediaCoverImage(const QString &path);
