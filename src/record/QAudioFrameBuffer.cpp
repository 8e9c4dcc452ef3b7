/*
 * A first-in, first-out list that owns deep copies of audio blocks. append() copies the bytes,
 * popFront() frees the oldest record, and pointers from front() and back() hold only until their
 * record is popped.
 */
#include "record/QAudioFrameBuffer.h"

#include <cstring>

QAudioFrameBuffer::QAudioFrameBuffer(QObject *parent)
    : QObject(parent)
{
}

QAudioFrameBuffer::~QAudioFrameBuffer()
{
    while (!m_records.isEmpty())
        popFront();
}

void QAudioFrameBuffer::append(const Record &record)
{
    auto *copy = new Record(record);
    // A length of zero or less still gets an empty array, which popFront() can delete like the
    // others.
    copy->data = new uint8_t[size_t(record.length > 0 ? record.length : 0)];
    if (record.length > 0)
        std::memcpy(copy->data, record.data, size_t(record.length));
    m_records.append(copy);
}

const QAudioFrameBuffer::Record *QAudioFrameBuffer::front() const
{
    return m_records.isEmpty() ? nullptr : m_records.first();
}

const QAudioFrameBuffer::Record *QAudioFrameBuffer::back() const
{
    return m_records.isEmpty() ? nullptr : m_records.last();
}

void QAudioFrameBuffer::popFront()
{
    if (m_records.isEmpty())
        return;
    Record *record = m_records.takeFirst();
    delete[] record->data;
    delete record;
}
