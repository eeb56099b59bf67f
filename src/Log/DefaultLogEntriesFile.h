// DefaultLogEntriesFile.h - "DefaultLog.entries": appends shared by processes, roll-over to the archive.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/Types.h"
#include "Log/LogFileMutex.h"
#include "Platform/SharedFile.h"

#include <boost/shared_ptr.hpp>

#include <string>

// The entries file of the default log in the process folder, which every process started from that
// folder appends to. Its named mutex keeps their appends and roll-overs apart. Each record is
// appended with one write on an append descriptor, so records of two processes never interleave,
// even when one of them writes without the mutex after its wait timed out. The holder of the mutex
// keeps the file made of whole records: a tail left by a process that died or ran out of space
// while appending is cut off before the next append, and its own text cut back when it could not
// be written whole. One thread at a time (the default service's file mutex).
class QORCORE_INTERNAL DefaultLogEntriesFile {
public:
    // A file longer than this after a write is rolled over into "DefaultLog.archive".
    static constexpr Qor::Core::int64 sROLLOVER_LENGTH = 1400000;
    // How much of the file is read at a time while looking back for the last whole record.
    static constexpr Qor::Core::int64 sREPAIR_BLOCK = 65536;

    DefaultLogEntriesFile();
    ~DefaultLogEntriesFile();
    DefaultLogEntriesFile(const DefaultLogEntriesFile&) = delete;
    DefaultLogEntriesFile& operator=(const DefaultLogEntriesFile&) = delete;

    // Opens the process folder's "DefaultLog.entries" for appending when closed (the folder is
    // read anew each time) and makes its named mutex; whether it is open.
    bool Open();
    bool IsOpen() const { return m_file.IsOpen(); }
    // Appends the text, one or more whole records (opening the file first when closed). Under the
    // named mutex the file is reopened first when another process moved it away; then, when it does
    // not end with sRECORD_END, it is cut back to the end of its last whole record (to nothing when
    // it holds none) and a warning naming it goes to standard error; a write that fails is cut
    // back to where it began; afterwards the file is rolled over when the path is longer than
    // sROLLOVER_LENGTH. Without the mutex (its wait timed out) nothing is cut, and nothing is
    // rolled over unless no mutex exists at all. False when the file cannot be opened or the write
    // fails.
    bool Write(const std::string& text);
    // Closes the file and drops the named mutex.
    void Close();

private:
    // Moves the file to the archive (replacing it) and starts an empty one. When the rename fails
    // the file is copied over the archive and emptied, and kept whole when the copy fails too.
    void Rollover();
    bool Reopen();
    // Cuts off a tail that is no whole record from the file of that length; the length afterwards
    // (as it was when the file cannot be read or cut), or -1 when the length is unknown.
    Qor::Core::int64 RepairTail(Qor::Core::int64 length);
    // The length that decides the roll-over after `size` bytes were written from `start` (-1 when
    // unknown: then the path's length).
    Qor::Core::int64 LengthAfterWrite(Qor::Core::int64 start, std::size_t size) const;
    // The length up to the end of the last sRECORD_END within the first `length` bytes, 0 when
    // there is none, -1 when the file cannot be read.
    Qor::Core::int64 EndOfLastRecord(Qor::Core::int64 length) const;
    Qor::Core::int64 PathLength() const;

    boost::shared_ptr<LogFileMutex> m_namedMutex;
    Qor::Core::PathName m_path;
    std::string m_hostPath;
    Qor::Platform::SharedFile m_file;
};
