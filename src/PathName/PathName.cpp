// PathName.cpp - parsing, checking and editing of path texts.
#include "Infrastructure/QorCore/PathName.h"

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Error.h"
#include "Platform/HostPath.h"

#include <algorithm>
#include <cstring>

namespace Qor {
namespace Core {

namespace {

// Neither list holds ':', so a colon is valid only as the separator after a base. The backslash is
// a name character for UNIX alone, because there it does not separate.
constexpr const char* kNT_NAME_CHARS = " _~!#%&()@`'^$.-";
constexpr const char* kUNIX_NAME_CHARS = " _~!#%&()@`'^$.-\\";
constexpr const char* kNT_SEPARATORS = "/\\";
constexpr const char* kUNIX_SEPARATORS = "/";
constexpr const char* kEXT_SEPARATOR = ".";
constexpr const char* kDRIVE_SEPARATOR = ":";
constexpr const char* kUNC_SEPARATOR = "\\";
constexpr const char* kLOG_NAME = "Qor.Core.PathName";

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The length test comes first, since std::equal would otherwise read past the end of a text
// shorter than the prefix. Only ASCII letters fold; other bytes must match exactly.
bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

bool IsEitherSeparator(char c) { return c == '/' || c == '\\'; }

// A drive letter and its colon at the start.
bool StartsWithDrive(const std::string& text)
{
    return text.size() >= 2 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
           text[1] == ':';
}

} // namespace

// The format must be set first: InitSeparators searches with m_separators and may replace the
// default '/' that SetParams puts into m_insertSeparator.
PathName::PathName(const std::string& path, PathFormat format) : m_path(path)
{
    InitParams(format);
    InitSeparators();
}

PathName::PathName(const char* path, PathFormat format) : PathName(std::string(path ? path : ""), format) {}

PathName::PathName(PathFormat format) : PathName(std::string(), format) {}

// The format and its limits survive an assignment; only the separators are derived anew. A new
// text without a separator keeps the insert separator of the old one: after "a\b", assigning "c"
// leaves '\' in use.
PathName& PathName::operator=(const std::string& path)
{
    m_path = path;
    InitSeparators();
    return *this;
}

PathName& PathName::operator=(const char* path) { return *this = std::string(path ? path : ""); }

void PathName::InitParams(PathFormat format)
{
    if (format == UNIX) {
        SetUNIX();
    } else {
        SetNT();
    }
}

// The last limit is the highest position the base separator may have, so 1 allows a single drive
// letter: "C:" passes and "CD:" does not.
void PathName::SetNT() { SetParams(kNT_NAME_CHARS, kNT_SEPARATORS, 256, 256, 260, 1); }

void PathName::SetUNIX() { SetParams(kUNIX_NAME_CHARS, kUNIX_SEPARATORS, 31, 31, 31, 31); }

void PathName::SetParams(const char* nameChars, const char* separators, std::uint64_t maxName, std::uint64_t maxExt,
                         std::uint64_t maxComponent, std::uint64_t maxBase)
{
    m_nameChars = nameChars;
    m_separators = separators;
    m_insertSeparator = '/';
    m_extSeparator = kEXT_SEPARATOR;
    m_baseSeparator = kDRIVE_SEPARATOR;
    m_maxName = maxName;
    m_maxExt = maxExt;
    m_maxComponent = maxComponent;
    m_maxBase = maxBase;
}

// Runs after a change that may switch between a drive and a UNC text, as the base ends at ':' in
// one and at a backslash in the other. The first separator found becomes the one inserted later,
// so "a/b\c" is extended with '/'.
void PathName::InitSeparators()
{
    m_baseSeparator = IsUNC() ? kUNC_SEPARATOR : kDRIVE_SEPARATOR;
    const std::string::size_type first = m_path.find_first_of(m_separators, Start());
    if (first != std::string::npos) {
        m_insertSeparator = m_path[first];
    }
}

// strchr also finds the terminating zero of the list, so without the first test a NUL character
// would count as a separator.
bool PathName::IsPathSeparator(char c) const { return c != '\0' && std::strchr(m_separators, c) != nullptr; }

bool PathName::EndsWithSeparator(const std::string& text) const { return !text.empty() && IsPathSeparator(text.back()); }

std::string::size_type PathName::BasePosition() const { return m_path.find(m_baseSeparator, Start()); }

std::string::size_type PathName::LastSeparator() const { return m_path.find_last_of(m_separators); }

// Without a path separator the name begins after the base separator, so the leaf of "C:file.txt"
// starts at 2.
std::string::size_type PathName::LeafBegin() const
{
    const std::string::size_type separator = LastSeparator();
    if (separator != std::string::npos) {
        return separator + 1;
    }
    const std::string::size_type baseSeparator = m_path.rfind(m_baseSeparator);
    return baseSeparator == std::string::npos ? 0 : baseSeparator + 1;
}

// The last dot when it stands after the last separator, else npos.
std::string::size_type PathName::ExtensionDot() const
{
    const std::string::size_type dot = m_path.rfind(m_extSeparator);
    const std::string::size_type separator = LastSeparator();
    return (dot != std::string::npos && (separator == std::string::npos || dot > separator)) ? dot : std::string::npos;
}

// A text shorter than two characters compares unequal, so the empty path needs no test of its own.
bool PathName::IsUNC() const { return m_path.compare(0, 2, "\\\\") == 0; }

std::string PathName::GetBase() const
{
    const std::string::size_type base = BasePosition();
    return base == std::string::npos ? std::string() : m_path.substr(0, base);
}

bool PathName::HasBase() const { return IsUNC() || m_path.find(m_baseSeparator) != std::string::npos; }

// A drive's branch starts after the colon, a UNC branch at the backslash that ends the server
// name. For "C:\dir\f.txt" the base is at 1, from is 2 and last is 6, which gives "\dir\", with
// both separators kept.
std::string PathName::GetBranch() const
{
    const std::string::size_type base = BasePosition();
    const std::string::size_type from = base == std::string::npos ? 0 : (IsUNC() ? base : base + 1);
    const std::string::size_type last = LastSeparator();
    // In "a/b:c" the last separator (1) stands before from (4). The length last - from + 1 would
    // wrap there, and substr would return the rest of the text.
    if (last == std::string::npos || last < from) {
        return std::string();
    }
    return m_path.substr(from, last - from + 1);
}

bool PathName::HasBranch() const { return m_path.find_first_of(m_separators) != std::string::npos; }

std::string PathName::GetBaseAndBranch() const
{
    const std::string::size_type last = LastSeparator();
    if (last != std::string::npos) {
        return m_path.substr(0, last + 1);
    }
    // Reached by texts such as "C:file.txt", where the base has no path separator behind it; the
    // result is "C:".
    return HasBase() ? GetBase() + m_baseSeparator : std::string();
}

// Cuts at the last dot only, so "archive.tar.gz" gives "archive.tar". A dot in a folder name lies
// before begin and is ignored. For ".profile" the leaf is empty and the extension is "profile".
std::string PathName::GetLeaf() const
{
    const std::string::size_type begin = LeafBegin();
    const std::string::size_type dot = m_path.rfind(m_extSeparator);
    const std::string::size_type end = (dot != std::string::npos && dot >= begin) ? dot : m_path.size();
    return m_path.substr(begin, end - begin);
}

bool PathName::HasLeaf() const { return !GetLeafAndExt().empty(); }

std::string PathName::GetExt() const
{
    const std::string::size_type dot = ExtensionDot();
    return dot == std::string::npos ? std::string() : m_path.substr(dot + 1);
}

// A dot with nothing behind it is no extension: "name." returns false.
bool PathName::HasExt() const { return !GetExt().empty(); }

std::string PathName::GetLeafAndExt() const { return HasExt() ? GetLeaf() + m_extSeparator + GetExt() : GetLeaf(); }

// A leading separator alone is not enough, in either format, and neither is "C:file"; a drive
// needs a separator right after its colon, as in "C:\f".
bool PathName::IsAbsolute() const
{
    if (m_path.empty()) {
        return false;
    }
    if (IsUNC()) {
        return true;
    }
    if (IsPathSeparator(m_path[0])) {
        return false;
    }
    const std::string::size_type colon = m_path.find(':');
    return colon != std::string::npos && colon + 1 < m_path.size() && IsPathSeparator(m_path[colon + 1]);
}

bool PathName::IsNameChar(char c) const { return IsAsciiAlnum(c) || (c != '\0' && std::strchr(m_nameChars, c) != nullptr); }

// Bytes outside ASCII are in neither list, so names with accented or multi-byte characters are not
// valid.
bool PathName::IsValidBase(std::string::size_type basePosition) const
{
    if (!IsUNC()) {
        // A ":" needs a drive in front of it, and a drive text holds only one ":".
        if (basePosition == 0 || std::count(m_path.begin(), m_path.end(), ':') > 1 || basePosition > m_maxBase) {
            return false;
        }
    }
    // For a UNC text this is the only check of the base: the server name must consist of name
    // characters.
    return std::all_of(m_path.begin() + static_cast<std::ptrdiff_t>(Start()),
                       m_path.begin() + static_cast<std::ptrdiff_t>(basePosition),
                       [this](char c) { return IsNameChar(c); });
}

// Without a dot only m_maxName counts, so 257 characters fail in NT. With a dot the part before it
// and the whole are limited separately: 256 characters, the dot and 3 more make 260 and still
// pass.
bool PathName::IsValidComponent(const std::string& component) const
{
    const std::uint64_t length = component.size();
    const std::string::size_type dot = component.rfind(m_extSeparator);
    if (dot == std::string::npos ? length > m_maxName
                                 : (dot > m_maxName || length > dot + m_maxExt + 2 || length > m_maxComponent)) {
        return false;
    }
    return std::all_of(component.begin(), component.end(), [this](char c) { return IsNameChar(c); });
}

bool PathName::IsValid() const
{
    if (m_path.empty()) {
        return false;
    }
    const std::string::size_type base = BasePosition();
    if (base != std::string::npos && !IsValidBase(base)) {
        return false;
    }
    const std::string::size_type start = Start();
    // The first pair compared begins at Start(). A doubled separator further on, as in "C:\a\\b",
    // makes the path invalid.
    for (std::string::size_type i = start + 1; i < m_path.size(); ++i) {
        if (IsPathSeparator(m_path[i - 1]) && IsPathSeparator(m_path[i])) {
            return false;
        }
    }
    std::string::size_type begin = base == std::string::npos ? start : base + 1;
    while (begin < m_path.size()) {
        std::string::size_type end = m_path.find_first_of(m_separators, begin);
        end = end == std::string::npos ? m_path.size() : end;
        // An empty piece is skipped, not rejected: in "C:\a\" the search begins at 2, directly on
        // a separator, so begin and end are equal. Doubled separators were refused above.
        if (end > begin && !IsValidComponent(m_path.substr(begin, end - begin))) {
            return false;
        }
        begin = end + 1;
    }
    return true;
}

// The base with its separator, as SetBranch puts it in front of `branch`. A UNC branch that begins
// with a separator brings the one that ends the server name.
std::string PathName::BasePrefix(const std::string& branch) const
{
    if (!HasBase()) {
        return std::string();
    }
    // With base "\\srv", the branch "\share\" is joined as it is, while "share\" first gets the
    // backslash between them.
    return (IsUNC() && !branch.empty() && IsPathSeparator(branch[0])) ? GetBase() : GetBase() + m_baseSeparator;
}

// Keeps branch, leaf and extension: "C:\dir\f.txt" with base "D" or "D:" becomes "D:\dir\f.txt".
// An empty base removes the drive and leaves "\dir\f.txt". The old parts are read from m_path, so
// it is assigned only once the new text is complete.
void PathName::SetBase(const std::string& base)
{
    std::string text = base;
    if (text.compare(0, 2, "\\\\") == 0) {
        // The branch or the insert separator added below brings the backslash after the server
        // name, so one at the end of the base would be doubled.
        if (text.back() == '\\') {
            text.pop_back();
        }
    } else if (!text.empty() && text.back() != ':') {
        text += ':';
    }
    text += HasBranch() ? GetBranch() : std::string(1, m_insertSeparator);
    m_path = text + GetLeafAndExt();
    InitSeparators();
}

void PathName::SetBaseAndBranch(const std::string& baseAndBranch)
{
    std::string text = baseAndBranch;
    if (!text.empty() && !EndsWithSeparator(text)) {
        text += m_insertSeparator;
    }
    m_path = text + GetLeafAndExt();
    InitSeparators();
}

// The branch is taken literally behind the base: on "C:\dir\f.txt", "\new" gives "C:\new\f.txt"
// but "new" gives "C:new\f.txt", which is not absolute. An empty branch without a base leaves just
// the leaf and extension.
void PathName::SetBranch(const std::string& branch)
{
    std::string text = BasePrefix(branch) + branch;
    if (!text.empty() && !EndsWithSeparator(text)) {
        text += m_insertSeparator;
    }
    m_path = text + GetLeafAndExt();
}

// Takes the extension with or without its dot: "log" and ".log" both turn "C:\a.txt" into
// "C:\a.log". An empty one removes the extension.
void PathName::SetExt(const std::string& ext)
{
    std::string text = GetBaseAndBranch() + GetLeaf();
    if (!ext.empty()) {
        text += (ext.compare(0, 1, m_extSeparator) == 0 ? ext : m_extSeparator + ext);
    }
    m_path = text;
}

// The path keeps its own extension and drops that of the argument: "b.log" set on "C:\a.txt" gives
// "C:\b.txt". A dot at position 0 belongs to the name, so ".profile" is not cut to nothing.
void PathName::SetLeaf(const std::string& leaf)
{
    const std::string::size_type dot = leaf.rfind(m_extSeparator);
    std::string text = GetBaseAndBranch() + (dot != std::string::npos && dot > 0 ? leaf.substr(0, dot) : leaf);
    if (HasExt()) {
        text += m_extSeparator + GetExt();
    }
    m_path = text;
}

void PathName::SetLeafAndExt(const std::string& leafAndExt) { m_path = GetBaseAndBranch() + leafAndExt; }

// The new folder goes behind the existing ones and before the leaf: "b" added to "C:\a\f.txt"
// gives "C:\a\b\f.txt".
void PathName::AddBranch(const std::string& dir)
{
    std::string branch = GetBranch();
    if (!branch.empty() && !EndsWithSeparator(branch)) {
        branch += m_insertSeparator;
    }
    SetBranch(branch + dir);
}

// An empty path stays empty, since a lone separator would turn it into a root.
void PathName::ForceAsDir()
{
    if (!m_path.empty() && !EndsWithSeparator(m_path)) {
        m_path += m_insertSeparator;
    }
}

void PathName::operator+=(const char* aPath)
{
    if (aPath == nullptr || *aPath == '\0') {
        return;
    }
    if (m_path.empty()) {
        *this = aPath;
        return;
    }
    // A folder with a dot in its name is refused too unless it ends with a separator: "C:\v1.2"
    // has the extension "2", "C:\v1.2\" has none.
    if (HasExt()) {
        LogicError("Cannot append to a PathName that is a file name: " + m_path).RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME, false);
        return;
    }
    // The argument is parsed as NT whatever this path's format is, so a drive or a UNC server in
    // it is refused for both.
    if (PathName(aPath, NT).HasBase()) {
        InvalidParameter("aPath", aPath).RaiseError(QOR_CODE_CONTEXT(), kLOG_NAME, false);
        return;
    }
    ForceAsDir();
    // One leading separator is dropped because ForceAsDir has just supplied it: "C:\a" plus "\b"
    // gives "C:\a\b".
    m_path += IsPathSeparator(aPath[0]) ? aPath + 1 : aPath;
}

bool PathName::ForceAbsolute()
{
    if (IsAbsolute()) {
        return true;
    }
    // A drive without a separator after its colon resolves, as for a drive without a current
    // folder, to that drive's root.
    if (m_separators == kNT_SEPARATORS && StartsWithDrive(m_path)) {
        // IsAbsolute has already returned for a drive with a separator, so the insertion cannot
        // double one: "C:dir" becomes "C:\dir".
        m_path.insert(2, 1, '\\');
        InitSeparators();
        return true;
    }
    const std::optional<std::string> host = ToHost(m_path);
    const std::optional<std::string> absolute = host ? Platform::AbsoluteHostPath(*host) : std::nullopt;
    if (!absolute) {
        // Without a host form or an absolute path for it, m_path is left as it was.
        return false;
    }
    m_path = *absolute;
    return true;
}

// Both texts are made absolute before they are compared, so a path that does not lie under the
// base may end up absolute instead of relative.
void PathName::ForceRelative(const std::string& base)
{
    if (base.empty()) {
        if (HasBase()) {
            SetBase("");
        }
        return;
    }
    PathName basePath(base, NT);
    if (basePath.IsRelative()) {
        basePath.ForceAbsolute();
    }
    ForceAbsolute();
    const std::string& prefix = basePath.m_path;
    // The base must end at a component boundary: "C:\dir" is no prefix of "C:\directory\f".
    const bool atBoundary = EndsWithSeparator(prefix) || m_path.size() == prefix.size() ||
                            (m_path.size() > prefix.size() && IsEitherSeparator(m_path[prefix.size()]));
    if (StartsWithNoCase(m_path, prefix) && atBoundary) {
        // "C:\dir\sub\f.txt" against "c:\DIR" loses 6 characters and then the separator, leaving
        // "sub\f.txt". A path equal to the base becomes empty.
        m_path.erase(0, prefix.size());
        if (!m_path.empty() && IsEitherSeparator(m_path[0])) {
            m_path.erase(0, 1);
        }
    }
}

} // namespace Core
} // namespace Qor
