// WrappingFileStream.h - rotating daily log files: numbered files per day that wrap, kept for some days.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/Logger.h"
#include "Infrastructure/QorCore/Time.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Qor {
namespace Platform {
class SharedFile;
}

namespace Core {

// A text sink over a folder of daily log files. Each local date has a series of files
// "<prefix><yyyy>_<MM>_<dd>-<n>.log", n from 0; a file that has grown past the size limit is
// followed by the next number, and after files-per-day numbers the series wraps to 0 and empties
// that file. The day's sequence file "<prefix><yyyy>_<MM>_<dd>.seq" holds the current number
// (decimal and a line end, written over its start without truncation), so that a restart goes on
// where it stopped. The first write after local midnight starts the new date's series; files whose
// date lies days-to-keep calendar days or more before today are deleted (this year's and last
// year's only; never the stream's own open files),
// and so are log files numbered at or above files-per-day. The stream writes exactly the texts it
// is given and flushes each to the system.
//
// Failures are raised through RaiseError under s_logPath (so they are also logged) and thrown to
// the caller; after one the stream is broken and drops every text silently until Initialize
// succeeds. Trouble that does not stop it is logged at Alarm through the logger s_logPath.
//
// No lock: one thread at a time. Two streams on the same folder and prefix, in one process or in
// several, are not coordinated. Other processes may open the files while the stream writes them.
class QORCORE_API WrappingFileStream {
public:
    static constexpr const char* s_logPath = "QorCore.WrappingFileStream";

    QOR_ERROR_CLASS(Error_FolderDoesNotExist, LogicError, AlertInfo::eERROR, "The stream folder <%1%> does not exist");
    QOR_ERROR_CLASS(Error_IllegalFolderSyntax, LogicError, AlertInfo::eERROR, "Stream folder <%1%> is not a valid path");
    QOR_ERROR_CLASS(Error_WriteFailed, LogicError, AlertInfo::eERROR, "Failed writing wrapping stream file <%1%>");
    QOR_ERROR_CLASS(Error_CreateFailed, LogicError, AlertInfo::eERROR,
                    "Error opening/creating wrapping stream file <%1%>");
    QOR_ERROR_CLASS(Error_CreateSeqFailed, LogicError, AlertInfo::eERROR,
                    "Error opening/creating stream sequence file <%1%>");
    QOR_ERROR_CLASS(Error_DirecoryParseFailed, LogicError, AlertInfo::eERROR,
                    "Error reading wrapping stream directory <%1%>");

    // Not ready: every text is dropped until Initialize.
    WrappingFileStream();
    // Closes the open files; deletes nothing.
    virtual ~WrappingFileStream();
    WrappingFileStream(const WrappingFileStream&) = delete;
    WrappingFileStream& operator=(const WrappingFileStream&) = delete;

    // Stores the settings, checks the folder (a "/" text by the host's rules, any other by the
    // Windows rules; it must be an existing directory), opens today's sequence file and the current
    // log file for appending, and prunes. daysToKeep -1 deletes nothing; filesPerDay -1 means no
    // limit, 0 and values below -1 raise InvalidParameter; fileSizeLimit -1 means no size limit.
    // A prefix holding "/", "\" or ".." raises InvalidParameter, since the names must stay in the
    // folder; the stream is broken after either refusal.
    // Raises Error_IllegalFolderSyntax, Error_FolderDoesNotExist, Error_CreateSeqFailed,
    // Error_CreateFailed or Error_DirecoryParseFailed.
    void Initialize(const std::string& folder, int daysToKeep, int filesPerDay, int fileSizeLimit,
                    const std::string& prefix);
    // Appends the text after the day roll-over and the size check (a file exactly at the limit
    // still takes the next text; a file opened for appending counts from 0). Raises
    // Error_WriteFailed and what the roll-over and the rotation raise.
    void Write(const std::string& text);
    // Once the local date has changed since the series began, closes the ending day's files,
    // prunes (its sequence file included, once old enough) and starts the new date's series with
    // file 0, emptied. Raises what opening and pruning raise.
    void MidnightCheck();

private:
    int GetSequenceNumber();
    void CreateFileA(int number, bool truncate);
    void PruneExcessFiles();
    // Whether a pruned name is one of this stream's open files.
    bool IsOpenFile(const std::string& name) const;
    void LogAlarm(const std::string& text);

    std::int32_t m_currentNumber;
    std::unique_ptr<Platform::SharedFile> m_sequenceFile;
    std::unique_ptr<Platform::SharedFile> m_logFile;
    bool m_broken;
    Time m_rolloverTime;
    std::string m_baseName;
    std::string m_logFilePath;
    std::string m_sequenceFilePath;
    std::string m_prefix;
    boost::shared_ptr<Logger> m_logger;
    std::string m_folder;
    std::int32_t m_filesPerDay;
    std::int32_t m_fileSizeLimit;
    std::int32_t m_daysToKeep;
    // The log file's write position as an append stream has it: 0 from opening to the first write.
    int64 m_position;
};

} // namespace Core
} // namespace Qor
