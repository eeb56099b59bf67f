// WrappingFileStreamIterator.cpp - the days of a rotating stream's folder and their files in order.
#include "Infrastructure/QorCore/WrappingFileStreamIterator.h"

#include "Log/RotatingFileNames.h"
#include "Platform/Clock.h"
#include "Platform/HostPath.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace Qor {
namespace Core {

namespace {

// Collects the days for which a folder holds a sequence file and passes the log files of each day
// to NextFile, which does nothing here. One Initialize lists the folder, the other tries every
// date of a given range; both clear m_days and fill it through Enter. IterateFiles then works from
// m_days and the stored prefix, so an Initialize must come first. Within a day the files are
// passed from the oldest to the one written last, judged by the number in the sequence file.
Time MidnightOf(const Time& time) { return Time(time.Month(), time.Day(), time.Year(), Elapse(0)); }

RotatingFileNames::Date DateOf(const Time& time) { return RotatingFileNames::Date{time.Year(), time.Month(), time.Day()}; }

// The same local time of day on the next calendar date (36 hours after midnight always lies on
// it); its midnight when that time cannot be converted.
Time NextDate(const Time& time)
{
    const Time next = MidnightOf(MidnightOf(time) + Elapse(36, Elapse::Hours));
    const Platform::CalendarFields fields{next.Year(),   next.Month(),  next.Day(),        time.Hour(),
                                          time.Minute(), time.Second(), time.MilliSecond()};
    Qor::Core::int64 ticks = 0;
    return Platform::LocalToUtcTicks(fields, ticks) ? Time(ticks, Time::eGENERIC_TICKS) : next;
}

// Reads the file's start; nothing when it cannot be opened.
bool ReadStart(const std::string& path, std::string& content)
{
    const std::optional<std::string> host = Platform::ToHostPath(path, Platform::EPathSyntax::eNT);
    std::ifstream in;
    // A path with no host form leaves the stream closed and ends in the same false as a file that
    // cannot be opened.
    if (host) {
        in.open(*host, std::ios::in | std::ios::binary);
    }
    if (!in.is_open()) {
        return false;
    }
    char text[32];
    in.read(text, sizeof text);
    // A file shorter than the buffer makes read report failure, yet its bytes are there; gcount
    // gives their number, for example 2 for "4" and a line break.
    content.assign(text, static_cast<std::size_t>(in.gcount()));
    return true;
}

} // namespace

WrappingFileStreamIterator::WrappingFileStreamIterator() = default;

WrappingFileStreamIterator::~WrappingFileStreamIterator() = default;

void WrappingFileStreamIterator::NextFile(const std::string&) {}

Time WrappingFileStreamIterator::GetActualStartTime() const
{
    // Without days the start is the late date and the end, below, the early one, so a start after
    // the end shows that nothing was found.
    return m_days.empty() ? Time(12, 31, 2037, Elapse(0)) : m_days.begin()->time;
}

Time WrappingFileStreamIterator::GetActualEndTime() const
{
    return m_days.empty() ? Time(1, 1, 1970, Elapse(0)) : m_days.rbegin()->time;
}

void WrappingFileStreamIterator::Enter(const std::string& name, const std::string& folder, const Time& time)
{
    // A day is known by its file name; a second entry with the same name is dropped and the first
    // keeps its time.
    const bool known = std::any_of(m_days.begin(), m_days.end(), [&name](const Day& day) { return day.name == name; });
    if (!known) {
        m_days.insert(Day{time, name, PathName(RotatingFileNames::AsFolder(folder) + name, PathName::NT)});
    }
}

void WrappingFileStreamIterator::Initialize(const std::string& folder, const std::string& prefix)
{
    m_days.clear();
    m_requestedStart = Time(1, 1, 1970, Elapse(0));
    m_requestedEnd = Time(12, 31, 2037, Elapse(0));
    m_prefix = prefix;
    PathName directory(RotatingFileNames::AsFolder(folder), PathName::NT);
    std::vector<std::string> names;
    // The pattern also lets in longer prefixes. For "App" it matches "AppX2014_03_05.seq", but the
    // rest "X2014_03_05.seq" does not begin with a number, so ScanName answers neither.
    directory.ReadDirectory(names, prefix + "*_*_*.seq");
    for (const std::string& name : names) {
        std::string rest;
        if (!RotatingFileNames::AfterPrefix(name, prefix, rest)) {
            continue;
        }
        const RotatingFileNames::ScannedName scanned = RotatingFileNames::ScanName(rest);
        if (scanned.kind == RotatingFileNames::eSEQUENCE_FILE) {
            const RotatingFileNames::Date& date = scanned.date;
            Enter(name, folder, Time(date.month, date.day, date.year, Elapse(0)));
        }
    }
}

void WrappingFileStreamIterator::Initialize(const std::string& folder, const Time& start, const Time& end,
                                            const std::string& prefix)
{
    m_days.clear();
    m_requestedStart = start;
    m_requestedEnd = end;
    m_prefix = prefix;
    // By calendar date: a fixed step of 24 hours would pass over a date after a 23-hour day.
    for (Time t = start; t.Compare(end) <= 0; t = NextDate(t)) {
        const std::string name = RotatingFileNames::BaseName(prefix, DateOf(t)) + ".seq";
        std::string content;
        // The content is not used here; that the sequence file can be opened is what makes the day
        // count.
        if (ReadStart(RotatingFileNames::AsFolder(folder) + name, content)) {
            Enter(name, folder, t);
        }
    }
}

void WrappingFileStreamIterator::IterateFiles()
{
    for (const Day& day : m_days) {
        IterateDay(day);
    }
}

void WrappingFileStreamIterator::IterateDay(const Day& day)
{
    std::string content;
    // A sequence file that cannot be read counts as number 0.
    const std::uint32_t stored =
        ReadStart(day.path, content) ? static_cast<std::uint32_t>(RotatingFileNames::ReadSequenceNumber(content)) : 0;
    const std::string baseName = RotatingFileNames::BaseName(m_prefix, DateOf(day.time));
    PathName folder(day.path.GetBaseAndBranch(), PathName::NT);
    std::vector<std::string> names;
    folder.ReadDirectory(names, baseName + "-*.log");
    std::string rest;
    // Only the number of matching names is used, and the names are built again below. This relies
    // on the day's files being numbered from 0 without gaps.
    const std::uint32_t count = static_cast<std::uint32_t>(std::count_if(
        names.begin(), names.end(), [this, &rest](const std::string& name) { return RotatingFileNames::AfterPrefix(name, m_prefix, rest); }));
    std::uint32_t n = stored;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The stored number belongs to the file written last, so the one after it is the oldest.
        // With 5 files and a stored 2 the order is 3, 4, 0, 1, 2; with 3 files and a stored 2 it
        // is 0, 1, 2. With no files the loop body does not run, so there is no division by zero.
        n = (n + 1) % count;
        NextFile(static_cast<const std::string&>(folder) + baseName + "-" + std::to_string(n) + ".log");
    }
}

} // namespace Core
} // namespace Qor
