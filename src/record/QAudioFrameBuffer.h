// Copies of captured audio blocks waiting for the recorder, oldest first. The capture thread keeps a
// few here so that a silence block can still enter ahead of data that arrives late.
#pragma once

#include <QList>
#include <QObject>

#include <cstdint>

class QAudioFrameBuffer : public QObject {
    Q_OBJECT
public:
    struct Record {
        uint8_t *data = nullptr; // heap copy of the bytes
        int length = 0; // bytes
        int64_t time = 0; // microseconds
    };

    explicit QAudioFrameBuffer(QObject *parent = nullptr);
    ~QAudioFrameBuffer() override;

    // Copies the record's bytes into a new record at the end.
    void append(const Record &record);
    int count() const { return m_records.size(); }
    // The oldest record, null when empty.
    const Record *front() const;
    // The newest record, null when empty.
    const Record *back() const;
    void popFront();

private:
    QList<Record *> m_records;
};
