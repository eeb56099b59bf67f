// WrappingFileStreamIterator.h - reads back the days and files that a WrappingFileStream left in its folder.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/Time.h"

#include <set>
#include <string>

namespace Qor {
namespace Core {

// Finds the days for which a folder holds a sequence file of the prefix (all of them, or those of
// a period) and hands the path of every log file of each day to NextFile: day after day from the
// earliest, and within a day from the oldest file to the newest (after a wrap, the file after the
// current one first). Paths are made from the number of the day's files, not taken from the
// listing, so NextFile must cope with a path that names no file. It relies on the file names and
// sequence files only and may run while a stream, in this or another process, writes them. It
// raises nothing itself; what NextFile raises leaves IterateFiles. No lock: one thread at a time.
class QORCORE_API WrappingFileStreamIterator {
public:
    // No days; both requested times are now.
    WrappingFileStreamIterator();
    WrappingFileStreamIterator(const WrappingFileStreamIterator& other) = default;
    WrappingFileStreamIterator& operator=(const WrappingFileStreamIterator& other) = default;
    virtual ~WrappingFileStreamIterator();

    // Every day of the folder, each at its local midnight. The requested times become local
    // midnight of 1 January 1970 and of 31 December 2037.
    void Initialize(const std::string& folder, const std::string& prefix);
    // The days from start to end whose sequence file can be opened, one per calendar date, each
    // entered at the start's time of day (the first at `start` itself).
    void Initialize(const std::string& folder, const Time& start, const Time& end, const std::string& prefix);

    bool FilesExist() const { return !m_days.empty(); }
    Time GetRequestedStartTime() const { return m_requestedStart; }
    Time GetRequestedEndTime() const { return m_requestedEnd; }
    // The earliest day's time; local midnight of 31 December 2037 without days.
    Time GetActualStartTime() const;
    // The latest day's time; local midnight of 1 January 1970 without days.
    Time GetActualEndTime() const;

    // Calls NextFile for each log file of each day; reads the sequence files and lists the folder
    // anew at every call.
    void IterateFiles();

protected:
    // Receives the path of one log file; does nothing here.
    virtual void NextFile(const std::string& path);

private:
    // One day of the table, ordered by time and then by name.
    struct Day {
        Time time;
        std::string name; // of the sequence file, without the folder
        PathName path;    // of the sequence file
        bool operator<(const Day& other) const
        {
            return time != other.time ? time < other.time : name < other.name;
        }
    };

    // Enters the day unless a day of that name is in the table.
    void Enter(const std::string& name, const std::string& folder, const Time& time);
    void IterateDay(const Day& day);

    std::set<Day> m_days;
    Time m_requestedStart;
    Time m_requestedEnd;
    std::string m_prefix;
};

} // namespace Core
} // namespace Qor
