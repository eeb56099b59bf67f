// WrappingFileStream.cpp - the rotating daily log files: day series, size rotation, wrapping, pruning.
#include "Infrastructure/QorCore/WrappingFileStream.h"

#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Log/RotatingFileNames.h"
#include "Platform/HostPath.h"
#include "Platform/HostPathRules.h"
#include "Platform/SharedFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace Qor {
namespace Core {

namespace {

// Writes text into numbered log files, one series per calendar day, and moves to the next number
// when a file has grown past the size limit. Initialize checks the settings and opens today's
// files; Write then looks for a new date, next at the size, and only then writes. The current
// number is kept in the day's .seq file, so a restart carries on with the same log file. m_broken
// starts as true and makes Write do nothing until the files have been set up, and a failed write
// sets it again.
std::string HostPathOf(const std::string& path)
{
    return Platform::ToHostPath(path, Platform::EPathSyntax::eNT).value_or(std::string());
}

// Text that begins with '/' is judged by the host's rules. Everything else, empty text included,
// is judged as an NT path.
bool IsValidFolderText(const std::string& folder)
{
    return !folder.empty() && folder[0] == '/' ? Platform::IsValidHostPath(folder) : PathName(folder, PathName::NT).IsValid();
}

bool IsPlainPrefix(const std::string& prefix)
{
    return prefix.find_first_of("/\\") == std::string::npos && prefix.find("..") == std::string::npos;
}

RotatingFileNames::Date DateOf(const Time& time) { return RotatingFileNames::Date{time.Year(), time.Month(), time.Day()}; }

Time MidnightOf(const RotatingFileNames::Date& date) { return Time(date.month, date.day, date.year, Elapse(0)); }

Time NoonOf(const RotatingFileNames::Date& date) { return MidnightOf(date) + Elapse(12, Elapse::Hours); }

// Local midnight of the next calendar date: 36 hours after today's midnight always lies on the next
// date, on the 23- and 25-hour days too.
Time NextMidnight(const Time& now)
{
    return MidnightOf(DateOf(MidnightOf(DateOf(now)) + Elapse(36, Elapse::Hours)));
}

} // namespace

WrappingFileStream::WrappingFileStream()
    : m_currentNumber(0), m_sequenceFile(new Platform::SharedFile), m_logFile(new Platform::SharedFile),
      m_broken(true), m_filesPerDay(0), m_fileSizeLimit(0), m_daysToKeep(0), m_position(0)
{
    // Without a log manager m_logger stays unset, which LogAlarm checks for.
    if (LogManager* manager = LogManager::Instance()) {
        m_logger = manager->GetLogger(s_logPath);
    }
}

WrappingFileStream::~WrappingFileStream() = default;

void WrappingFileStream::Initialize(const std::string& folder, int daysToKeep, int filesPerDay, int fileSizeLimit,
                                    const std::string& prefix)
{
    m_folder = folder;
    m_daysToKeep = daysToKeep;
    m_filesPerDay = filesPerDay;
    m_fileSizeLimit = fileSizeLimit;
    m_prefix = prefix;
    // The value -1 passes here and becomes INT_MAX further down; 0 and the other negative numbers
    // are refused.
    if (filesPerDay == 0 || filesPerDay < -1) {
        m_broken = true; // the rotation has no divisor
        InvalidParameter("filesPerDay", filesPerDay).RaiseError(QOR_CODE_CONTEXT(), s_logPath, false);
        return;
    }
    if (!IsPlainPrefix(prefix)) {
        m_broken = true; // the file names would lead out of the folder
        InvalidParameter("prefix", prefix).RaiseError(QOR_CODE_CONTEXT(), s_logPath, false);
        return;
    }
    if (!IsValidFolderText(folder)) {
        Error_IllegalFolderSyntax(folder).RaiseError(QOR_CODE_CONTEXT(), s_logPath, false);
        return;
    }
    PathName directory(folder, PathName::NT);
    directory.ForceAsDir();
    if (!directory.IsDir()) {
        Error_FolderDoesNotExist(folder).RaiseError(QOR_CODE_CONTEXT(), s_logPath, false);
        return;
    }
    m_folder = static_cast<const std::string&>(directory);
    // INT_MAX still works as the divisor in Write: the highest file number is INT_MAX - 1, so
    // adding 1 to it does not overflow.
    if (m_filesPerDay == -1) {
        m_filesPerDay = INT_MAX;
    }
    const Time now;
    m_baseName = RotatingFileNames::BaseName(m_prefix, DateOf(now));
    // The base name must be set before this call, as the sequence file's path is built from it.
    // The stored number may come from a run with more files per day: a stored 7 with a limit of 3
    // files becomes 2.
    m_currentNumber = std::min(GetSequenceNumber(), m_filesPerDay - 1);
    // No truncation here, so text written earlier today is kept and new text follows it.
    CreateFileA(m_currentNumber, false);
    PruneExcessFiles();
    m_rolloverTime = NextMidnight(now);
    m_broken = false;
}

void WrappingFileStream::Write(const std::string& text)
{
    if (m_broken) {
        return;
    }
    // The date is checked before the size, because a new day's file starts at position 0 and must
    // not be rotated for the size of yesterday's.
    MidnightCheck();
    // The position dates from the previous write, so a file can pass the limit by its last text.
    // With a limit of 1000 and a position of 990, a text of 50 still goes in, and the write after
    // it rotates.
    if (m_fileSizeLimit != -1 && m_position > static_cast<int64>(m_fileSizeLimit)) {
        // With 3 files per day, file 2 is followed by file 0, whose old text is then cut away.
        const int next = (m_currentNumber + 1) % m_filesPerDay;
        CreateFileA(next, true);
        if (next == 0) {
            LogAlarm("The daily log file has wrapped because the maximum number of log files (" +
                     std::to_string(m_filesPerDay) + ") per day has been exceeded");
        }
    }
    // The date check or the rotation may have failed since the first test.
    if (m_broken) {
        return;
    }
    const bool written = m_logFile->Write(text);
    // An append stream's position is 0 until its first write and the file's end after it.
    m_position = m_logFile->Length();
    if (!written) {
        m_broken = true;
        Error_WriteFailed(m_logFilePath).RaiseError(QOR_CODE_CONTEXT(), s_logPath, false);
    }
}

void WrappingFileStream::MidnightCheck()
{
    if (m_broken) {
        return;
    }
    const Time now;
    if (now.Compare(m_rolloverTime) <= 0) {
        return;
    }
    const std::string baseName = RotatingFileNames::BaseName(m_prefix, DateOf(now));
    // Only a new date starts a new series; anything else only moves the roll-over time.
    if (baseName != m_baseName) {
        // Both files closed, so that pruning may delete the ending day's sequence file too.
        m_logFile->Close();
        m_sequenceFile->Close();
        PruneExcessFiles();
        m_baseName = baseName;
        // Called to open the new day's sequence file; the number is not needed, since a new series
        // starts at 0.
        GetSequenceNumber();
        CreateFileA(0, true);
    }
    // Also reached when the date is unchanged, so the comparison above goes back to being the only
    // work per write.
    m_rolloverTime = NextMidnight(now);
}

int WrappingFileStream::GetSequenceNumber()
{
    m_sequenceFilePath = m_folder + m_baseName + ".seq";
    m_sequenceFile->Close();
    const std::string host = HostPathOf(m_sequenceFilePath);
    // An existing file is tried first, so that its number survives. The starting "0" is written
    // only after the second attempt has succeeded.
    if (!m_sequenceFile->OpenReadWrite(host, false) && m_sequenceFile->OpenReadWrite(host, true)) {
        m_sequenceFile->WriteAt(0, "0");
    }
    if (!m_sequenceFile->IsOpen()) {
        m_logFile->Close();
        m_broken = true;
        Error_CreateSeqFailed(m_sequenceFilePath).RaiseError(QOR_CODE_CONTEXT(), s_logPath, false);
        return 0;
    }
    return RotatingFileNames::ReadSequenceNumber(m_sequenceFile->ReadStart(32));
}

void WrappingFileStream::CreateFileA(int number, bool truncate)
{
    // The number is saved before the log file is switched. The line break ends it, so that digits
    // remaining from a longer earlier text are not read as part of it: "0" directly over "12"
    // would read as 2.
    if (m_sequenceFile->WriteAt(0, std::to_string(number) + "\n")) {
        m_currentNumber = number;
    } else {
        LogAlarm("Error saving sequence file for <" + m_sequenceFilePath + ">");
        // If the number could not be saved, the stream stays with its current file, which must
        // then keep its text. The next write brings the position back to the file's length, so the
        // rotation is tried again after that.
        truncate = false;
    }
    m_logFile->Close();
    m_logFilePath = m_folder + m_baseName + "-" + std::to_string(m_currentNumber) + ".log";
    const bool opened = m_logFile->OpenAppend(HostPathOf(m_logFilePath)) && (!truncate || m_logFile->Truncate());
    m_position = 0;
    if (!opened) {
        m_logFile->Close();
        m_broken = true;
        Error_CreateFailed(m_logFilePath).RaiseError(QOR_CODE_CONTEXT(), s_logPath, false);
        return;
    }
    m_broken = false;
}

void WrappingFileStream::PruneExcessFiles()
{
    if (m_broken || m_daysToKeep == -1) {
        return;
    }
    const Time now;
    const Time todayNoon = NoonOf(DateOf(now));
    PathName folder(m_folder, PathName::NT);
    std::vector<std::string> names;
    for (const char* extension : {".log", ".seq"}) {
        // Only names from this year and the last are listed; files from earlier years are not
        // considered.
        for (int year : {now.Year(), now.Year() - 1}) {
            if (!folder.ReadDirectory(names, m_prefix + std::to_string(year) + "_*" + extension)) {
                m_broken = true;
                Error_DirecoryParseFailed(m_folder).RaiseError(QOR_CODE_CONTEXT(), s_logPath, false);
                return;
            }
        }
    }
    for (const std::string& name : names) {
        std::string rest;
        if (!RotatingFileNames::AfterPrefix(name, m_prefix, rest)) {
            continue;
        }
        const RotatingFileNames::ScannedName scanned = RotatingFileNames::ScanName(rest);
        if (scanned.kind == RotatingFileNames::eNEITHER || IsOpenFile(name)) {
            continue;
        }
        // A sequence file gets the highest allowed number, so the number test below cannot delete
        // it and only its age counts.
        const int number = scanned.kind == RotatingFileNames::eLOG_FILE ? scanned.number : m_filesPerDay - 1;
        // Noon to noon is a whole number of days give or take the hour of a daylight-saving change.
        const long age = std::lround((todayNoon - NoonOf(scanned.date)).GetElapsed(Elapse::Days));
        // With 7 days to keep, a file 6 days old stays and one 7 days old goes. The number test
        // removes files left over from a larger files-per-day setting.
        if ((age >= m_daysToKeep || number >= m_filesPerDay) && !folder.Delete(name)) {
            LogAlarm("Error deleting file <" + name + ">");
        }
    }
}

// Deleting an open file would succeed on this host and leave the stream writing into a file
// without a name; the stream's own open files are therefore left alone.
bool WrappingFileStream::IsOpenFile(const std::string& name) const
{
    return (m_logFile->IsOpen() && m_folder + name == m_logFilePath) ||
           (m_sequenceFile->IsOpen() && m_folder + name == m_sequenceFilePath);
}

void WrappingFileStream::LogAlarm(const std::string& text)
{
    if (m_logger) {
        // The text goes in as an argument and not as the format, so a percent sign in a file name
        // is printed as it is.
        m_logger->WriteLog(QorLogAlarm, "%s", text.c_str());
    }
}

} // namespace Core
} // namespace Qor
