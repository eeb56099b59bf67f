// FileSystem.cpp - the Windows wildcard matcher of directory listings.
#include "Platform/FileSystem.h"

namespace Qor {
namespace Platform {

namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameLetter(char a, char b) { return AsciiLower(a) == AsciiLower(b); }

} // namespace

bool MatchesWildcard(const std::string& name, const std::string& pattern)
{
    const std::string& wild = pattern == "*.*" ? std::string("*") : pattern;
    std::string::size_type n = 0;
    std::string::size_type p = 0;
    std::string::size_type starPattern = std::string::npos;
    std::string::size_type starName = 0;
    while (n < name.size()) {
        if (p < wild.size() && wild[p] == '*') {
            starPattern = p++;
            starName = n;
        } else if (p < wild.size() && (wild[p] == '?' || SameLetter(wild[p], name[n]))) {
            ++p;
            ++n;
        } else if (starPattern != std::string::npos) {
            // Let the last star take one more character and retry from there.
            p = starPattern + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < wild.size() && wild[p] == '*') {
        ++p;
    }
    return p == wild.size();
}

} // namespace Platform
} // namespace Qor
