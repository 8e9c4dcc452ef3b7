// A scheduled recording: when it starts (the base record), what it records, how it ends, its
// loop periods and what the computer does afterwards. Its fields are the keys of the "COMMON"
// section of the task's "Date" element.
#pragma once

#include "schedule/QLVTaskBaseInfo.h"

#include <QRect>

class QRecordTaskInfo : public QLVTaskBaseInfo {
public:
    enum StopType { StopAfterDuration = 0, StopAtStopTime = 1, StopByHand = 2 };
    enum RecordTypeBit { RecordScreen = 1, RecordSound = 2, RecordWebcam = 4 };
    enum RecordAudio { AudioSystem = 0, AudioMicrophone = 1, AudioBoth = 2 };

    QRecordTaskInfo();
    // Copies every field and binds the copy's own fields.
    QRecordTaskInfo(const QRecordTaskInfo &other);
    QRecordTaskInfo &operator=(const QRecordTaskInfo &other) = delete;
    ~QRecordTaskInfo() override;

    // The bound fields, the stop time to the whole second (a file written before the times were
    // kept so may hold a part of one).
    bool readSettings(const QXMLElement *date) override;
    void setDefaults() override;
    void registerKeys() override;

    QString title;
    int stopType = StopAtStopTime;
    int completionType = 0; // 0 nothing, 1 exit the program, 2 sleep, 3 shut down
    qint64 duration = 0; // one recording period, ms
    qint64 stopTime = 0; // ms since the epoch
    bool useLoop = false;
    int loopCount = 0; // loop periods minus one
    int recordType = 0; // RecordTypeBit set
    bool screenFull = true;
    QRect screenRect; // empty: the whole screen
    QString screenDisplay; // the monitor's name
    int recordAudio = AudioSystem;
    QString webcamId; // device name
    QString webcamName; // description

private:
    void copyRecordFields(const QRecordTaskInfo &other);
};

Q_DECLARE_METATYPE(QRecordTaskInfo *)
