// rotating_names.cpp - the sequence-file reader and the scanner of rotating log file names on any text.
// The first byte cuts the input into a prefix and a listed name.
#include "FuzzSupport.h"

#include "Log/RotatingFileNames.h"

#include <string>

namespace {

// Takes a scanned name apart, builds a name from the parts and scans that again. The parts are
// compared, not the texts, so the built name need not equal `rest`.
void CheckScan(const std::string& rest)
{
    const RotatingFileNames::ScannedName scanned = RotatingFileNames::ScanName(rest);
    if (scanned.kind == RotatingFileNames::eNEITHER) {
        return;
    }
    const RotatingFileNames::Date& date = scanned.date;
    QorFuzz::Require(date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= 31, "a scanned date is a date");
    std::string name = RotatingFileNames::BaseName("", date);
    // Number 7 gives "-7.log" after the base name, without padding; the other kind carries no
    // number, so the check below compares numbers for log files only.
    name += scanned.kind == RotatingFileNames::eLOG_FILE ? "-" + std::to_string(scanned.number) + ".log" : ".seq";
    const RotatingFileNames::ScannedName again = RotatingFileNames::ScanName(name);
    QorFuzz::Require(again.kind == scanned.kind && again.date.year == date.year && again.date.month == date.month &&
                         again.date.day == date.day && (again.kind != RotatingFileNames::eLOG_FILE || again.number == scanned.number),
                     "a formatted name scans back to its parts");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = QorFuzz::Text(data, size);
    QorFuzz::Require(RotatingFileNames::ReadSequenceNumber(text) >= 0, "a sequence number is never negative");
    // The remainder runs from 0 to `size`, so either side may be empty: first byte 13 with size 5
    // gives 13 % 6 = 1. The size test keeps `data[0]` from being read on empty input.
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    const std::string prefix = text.substr(0, cut);
    const std::string name = text.substr(cut);
    CheckScan(name);
    std::string rest;
    if (RotatingFileNames::AfterPrefix(prefix + name, prefix, rest)) {
        QorFuzz::Require(rest == name, "the rest after the prefix is the name");
    } else {
        QorFuzz::Fail("a name made with the prefix begins with it");
    }
    const std::string folder = RotatingFileNames::AsFolder(prefix);
    // The empty test must come first, because back() on an empty string is undefined.
    QorFuzz::Require(prefix.empty() || folder.back() == '/' || folder.back() == '\\', "a folder ends with a separator");
    return 0;
}
