// RotatingFileNames.cpp - formatting and scanning of the rotating files' names and sequence numbers.
#include "Log/RotatingFileNames.h"

#include "Platform/Clock.h"

#include <cstdio>
#include <sstream>

namespace RotatingFileNames {

namespace {

// Builds and takes apart the texts that the rotating log files are named by. ScanName expects the
// text that AfterPrefix leaves, and it reports a kind only when the numbers form a real date. The
// functions work on strings alone and touch no file.
bool IsCalendarDate(const Date& date)
{
    return Qor::Platform::IsValidCalendar(Qor::Platform::CalendarFields{date.year, date.month, date.day, 0, 0, 0, 0});
}

bool IsWindowsForm(const std::string& folder)
{
    // A drive letter with a colon is enough, so "C:logs" counts as Windows form without a
    // backslash.
    const bool drive = folder.size() >= 2 && folder[1] == ':' &&
                       ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
    return drive || folder.find('\\') != std::string::npos;
}

} // namespace

std::string BaseName(const std::string& prefix, const Date& date)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d_%.2d_%.2d", date.year, date.month, date.day);
    return prefix + text;
}

int ReadSequenceNumber(const std::string& content)
{
    std::istringstream in(content);
    int number = 0;
    return in >> number && number >= 0 ? number : 0;
}

ScannedName ScanName(const std::string& afterPrefix)
{
    ScannedName scanned{eNEITHER, Date{0, 0, 0}, 0};
    Date& d = scanned.date;
    // The log pattern has to come first, because "2014_03_05-1.log" also yields the three numbers
    // of the second pattern. For "2014_03_05.seq" it stops at three, since '.' is not '-'.
    if (std::sscanf(afterPrefix.c_str(), "%d_%d_%d-%d.log", &d.year, &d.month, &d.day, &scanned.number) == 4) {
        scanned.kind = eLOG_FILE;
    } else if (std::sscanf(afterPrefix.c_str(), "%d_%d_%d.seq", &d.year, &d.month, &d.day) == 3) {
        scanned.kind = eSEQUENCE_FILE;
    }
    if (scanned.kind != eNEITHER && !IsCalendarDate(d)) {
        scanned.kind = eNEITHER;
    }
    return scanned;
}

bool AfterPrefix(const std::string& name, const std::string& prefix, std::string& rest)
{
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    rest = name.substr(prefix.size());
    return true;
}

std::string AsFolder(const std::string& folder)
{
    // Empty text stays empty, so a name appended to it does not turn into a path from the root.
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\') {
        return folder;
    }
    return folder + (IsWindowsForm(folder) ? '\\' : '/');
}

} // namespace RotatingFileNames
