// RotatingFileNames.h - the names of the rotating daily log files and the reading of their parts.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>
#include <string>

namespace RotatingFileNames {

// A calendar date as a file name carries it.
struct Date {
    int year;
    int month;
    int day;
};

// "%s%d_%.2d_%.2d": the prefix, the year, and the month and day with two digits (App2014_03_05).
QORCORE_INTERNAL std::string BaseName(const std::string& prefix, const Date& date);

// The leading decimal number of a sequence file's content (blanks before it skipped); 0 when
// there is none, when it does not fit an int, or when it is negative.
QORCORE_INTERNAL int ReadSequenceNumber(const std::string& content);

// What a directory listing's name says after the prefix: a log file ("%d_%d_%d-%d.log", all four
// numbers read), a sequence file ("%d_%d_%d.seq", all three read), or neither. Only dates of the
// calendar count (no 30 February).
enum EKind { eNEITHER, eLOG_FILE, eSEQUENCE_FILE };
struct ScannedName {
    EKind kind;
    Date date;
    int number; // of a log file
};
QORCORE_INTERNAL ScannedName ScanName(const std::string& afterPrefix);

// The part of `name` after `prefix`, compared with case (the listing ignores it); false when the
// name does not begin with the prefix.
QORCORE_INTERNAL bool AfterPrefix(const std::string& name, const std::string& prefix, std::string& rest);

// The folder text followed by its own separator unless it ends with one: a backslash for a
// Windows-form folder (drive, UNC or backslashes), "/" otherwise.
QORCORE_INTERNAL std::string AsFolder(const std::string& folder);

} // namespace RotatingFileNames
