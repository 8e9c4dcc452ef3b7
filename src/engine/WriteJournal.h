// What a recording's file has been handed and its disk has not taken yet, kept on the local disk
// (a folder beside the program's own files) instead of in memory: a slow share then costs no
// memory, and an exit or a kill does not take those bytes with it. The next start writes them into
// their file (replay), which then holds what it would have held had its disk kept up.
//
// The journal names its file and holds records (sequence, offset, bytes) in the order the file
// was handed them. Replaying a run of such records in order is writing them again where they
// went, so it does no harm to a file that took some of them already: replayed onto whatever
// reached the file, the journal gives the file as it stood at its last record. For that its
// records are one unbroken run, from a chunk that had not fully reached the file when the run
// began on: the writer empties the journal only once the file has taken every record in it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nxc {

// Writes size bytes at offset at of the file open as fd, however many calls it takes: 0, or the
// system's error number.
int writeAllAt(int fd, const void *data, size_t size, int64_t at);

class WriteJournal {
public:
    // A new journal of the file at target in the engine's data folder ("PendingWrites/"), named
    // after this process; null (with the system's error number in error, and a log line) when
    // there is no data folder or the local disk refuses it.
    static std::unique_ptr<WriteJournal> create(const std::string &target, int *error);
    ~WriteJournal();
    WriteJournal(const WriteJournal &) = delete;
    WriteJournal &operator=(const WriteJournal &) = delete;

    // Adds the record of a chunk for offset in the file; where its bytes start in the journal, or
    // minus the error number.
    int64_t append(int64_t offset, const uint8_t *bytes, size_t size);
    // The bytes of a record added before; 0 or the error number.
    int read(int64_t where, size_t size, std::vector<uint8_t> &bytes) const;
    // Forgets every record: the file has taken them all.
    void empty();
    // Whether it holds any record.
    bool holdsRecords() const { return m_end > m_headerBytes; }
    // How long the recording is by what its file has been handed, for the next start to tell
    // what a kill took from its end (microseconds).
    void noteRecorded(int64_t microseconds);
    // Removes the journal: its file is closed with everything written.
    void remove();

    // Writes every journal that an ended process left for the file at target into it, in the
    // order they were made, and removes them. recorded (when not null) receives the length the
    // recording had reached by its last note (microseconds; 0 when none says). -1 when a journal
    // could not be written into its file (it stays, for a later start), 1 when some record was
    // written, 0 when there was none. The journals of this process are left alone.
    static int replayInto(const std::string &target, int64_t *recorded);
    // The folder of the journals; empty without a data folder.
    static std::string folder();

private:
    WriteJournal(std::string path, int fd, int64_t headerBytes);

    const std::string m_path;
    const int m_fd;
    const int64_t m_headerBytes;
    int64_t m_end;
    uint64_t m_records = 0; // numbers the records since the journal was last empty
    int64_t m_recorded = -1;
};

} // namespace nxc
