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
// even when one of them writes without the mutex after its wait timed out. One thread at a time
// (the default service's file mutex).
class QORCORE_INTERNAL DefaultLogEntriesFile {
public:
    // A file longer than this after a write is rolled over into "DefaultLog.archive".
    static constexpr Qor::Core::int64 sROLLOVER_LENGTH = 1400000;

    DefaultLogEntriesFile();
    ~DefaultLogEntriesFile();
    DefaultLogEntriesFile(const DefaultLogEntriesFile&) = delete;
    DefaultLogEntriesFile& operator=(const DefaultLogEntriesFile&) = delete;

    // Opens the process folder's "DefaultLog.entries" for appending when closed (the folder is
    // read anew each time) and makes its named mutex; whether it is open.
    bool Open();
    bool IsOpen() const { return m_file.IsOpen(); }
    // Appends the text (opening the file first when closed). Under the named mutex the file is
    // reopened first when another process moved it away, and rolled over afterwards when the path
    // is longer than sROLLOVER_LENGTH; without the mutex (its wait timed out) nothing is rolled
    // over, unless no mutex exists at all. False when the file cannot be opened or the write fails.
    bool Write(const std::string& text);
    // Closes the file and drops the named mutex.
    void Close();

private:
    // Moves the file to the archive (replacing it) and starts an empty one. When the rename fails
    // the file is copied over the archive and emptied, and kept whole when the copy fails too.
    void Rollover();
    bool Reopen();
    Qor::Core::int64 PathLength() const;

    boost::shared_ptr<LogFileMutex> m_namedMutex;
    Qor::Core::PathName m_path;
    std::string m_hostPath;
    Qor::Platform::SharedFile m_file;
};
