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
//
// The journal goes into the very file it was made for, never another: its header holds a proof of
// that file (bytes it holds, as its writer last wrote them there) and its identity (its inode, and
// its birth time where the file system keeps one), and a replay opens the path without making a
// file and without following a link, and writes only into the file it finds there with those
// bytes; by the identity only where the journal has no proof. A file missing while its folder is
// on another kind of file system (or, without a proof, another device) than the file was (a share
// not mounted, its mount point left) waits for it.
// One whose file is gone, moved or replaced is set aside (".kept"), never removed, and looked at
// again by each later replay: it goes into its file once that is back. Its header also holds how long the recording had
// run by the newest picture or sound taken in, noted often, and whether its writer closed the file with everything in
// it: the next start tells from these what a kill took from the recording's end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/stat.h>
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
    // How long the recording has run by the newest picture or sound taken in, for the next start
    // to tell what a kill took from its end (microseconds).
    void noteRecorded(int64_t microseconds);
    // The file the journal is for, as its writer made or opened it: a replay writes into no other.
    void noteFile(const struct stat &file, int64_t bornNs);
    // The file took size bytes at offset: the proof of it follows what it holds. Called for every
    // write, in the order they reached the file, from one thread. fileSystem: the type of the file
    // system the file is on (statfs's f_type), 0 where unknown.
    void noteTaken(int64_t offset, const uint8_t *bytes, size_t size, uint32_t fileSystem);
    // Its file is closed and holds everything handed to it, or all it ever will (a full disk cut
    // it short): the records go, and the journal stays as a note that no kill took the end, until
    // removeClosed.
    void close();
    // Its folder failed before the file took the records: they stay, for its return (the next start).
    void keepForItsFolder();
    // Removes the journal: nothing of the recording needs it any more.
    void remove();

    // What replayInto found.
    enum Replay {
        StillAside = -3, // those set aside before stay so: their file is not back
        Aside = -2, // the file is gone, moved or replaced (or a link): the journals are set aside
        Failed = -1, // its folder does not answer or refused the writes: they stay, for a later start
        Nothing = 0, // no record
        Written = 1,
    };
    // Writes every journal that an ended process left for the file at target into it, those set
    // aside before whose file is back too, in the order they were made, and removes them. recorded (when not null)
    // receives the length the recording had reached by its last note (microseconds), 0 when its writer closed the file
    // with everything it would hold, -1 when no journal is left for it.
    static Replay replayInto(const std::string &target, int64_t *recorded);
    // Sets aside every journal an ended process left for target (the caller found its file is not
    // the recording's): how many.
    static int setAside(const std::string &target);
    // Removes the journals left for target that hold no record: they only noted its length.
    static void removeClosed(const std::string &target);
    // Whether a journal of this process holds what target's folder failed to take.
    static bool keptByThisRun(const std::string &target);
    // The birth time of the file open as fd (nanoseconds since the epoch), 0 where its file system
    // keeps none.
    static int64_t bornOf(int fd);
    // The folder of the journals; empty without a data folder.
    static std::string folder();

private:
    WriteJournal(std::string path, int fd, int64_t headerBytes);
    // Adds to what the header says of the file; false when it could not.
    bool addState(uint32_t state);

    const std::string m_path;
    const int m_fd;
    const int64_t m_headerBytes;
    int64_t m_end;
    uint64_t m_records = 0; // numbers the records since the journal was last empty
    int64_t m_recorded = -1;
    // What the file holds at m_proofAt, as noted (-1: nothing yet), how far it reaches, and the
    // number of the last proof noted: noteTaken's alone.
    int64_t m_proofAt = -1;
    std::vector<uint8_t> m_proofBytes;
    int64_t m_takenEnd = 0;
    uint64_t m_proofNumber = 0;
    bool m_proofRefused = false;
};

} // namespace nxc
