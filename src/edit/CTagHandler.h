// Base of the tag handlers: one per tag family found or expected in a file.
#pragma once

#include "edit/CTagItemList.h"
#include "edit/CTagStream.h"

class CTagHandler {
public:
    // The handler reads the stream (not owned) through its subclass's constructor.
    explicit CTagHandler(CTagStream *stream)
        : m_stream(stream)
    {
    }
    virtual ~CTagHandler() = default;
    CTagHandler(const CTagHandler &) = delete;
    CTagHandler &operator=(const CTagHandler &) = delete;

    // Drops all items and parses the stream again: 0, or negative when the stream is no longer
    // a file of this family.
    virtual int reload() = 0;
    // Writes the items into the stream: 0 when the file was changed, 1 when there was nothing to
    // do, -1 when a step failed (the file is then as it was before a size change).
    virtual int save() = 0;
    virtual CTagItemList &itemList() { return m_items; }

    // The result of the parse made at creation; negative when the stream is not of this family.
    int status() const { return m_status; }

protected:
    CTagStream *m_stream;
    CTagItemList m_items;
    int m_status = 0;
};
