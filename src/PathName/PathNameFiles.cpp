// PathNameFiles.cpp - the file-system operations of PathName, through the host-path mapping.
#include "Infrastructure/QorCore/PathName.h"

#include "Platform/FileSystem.h"
#include "Platform/HostPath.h"

namespace Qor {
namespace Core {

namespace {

// A text without a host form is reported like a file that is not there, so callers need no
// separate test.
Platform::EFileKind KindOf(const std::optional<std::string>& host)
{
    return host ? Platform::GetFileStatus(*host).kind : Platform::EFileKind::eNONE;
}

} // namespace

// Only the NT format counts the backslash as a separator.
std::optional<std::string> PathName::ToHost(const std::string& text) const
{
    return Platform::ToHostPath(text, IsPathSeparator('\\') ? Platform::EPathSyntax::eNT : Platform::EPathSyntax::eUNIX);
}

bool PathName::IsDir() const { return KindOf(ToHost(m_path)) == Platform::EFileKind::eDIRECTORY; }

// The spelling decides what counts: a path ending with a separator must be a folder, and one with
// a leaf must be a regular file. A folder written without its closing separator is therefore
// reported as not existing.
bool PathName::Exists() const
{
    const Platform::EFileKind kind = KindOf(ToHost(m_path));
    return GetLeafAndExt().empty() ? kind == Platform::EFileKind::eDIRECTORY : kind == Platform::EFileKind::eREGULAR;
}

std::uint64_t PathName::GetLength() const
{
    const std::optional<std::string> host = ToHost(m_path);
    return host ? Platform::GetFileStatus(*host).size : 0;
}

// Only the part up to the last separator is created: "C:\a\b" makes "C:\a", while "C:\a\b\" makes
// both. For the latter the levels are "C:", "C:\a" and "C:\a\b".
bool PathName::CreateDirectoryA() const
{
    if (!ToHost(m_path)) {
        return false;
    }
    const std::string folder = GetBaseAndBranch();
    // Each level up to a separator, outside in; the first character never ends a level.
    for (std::string::size_type i = 1; i < folder.size(); ++i) {
        if (!IsPathSeparator(folder[i])) {
            continue;
        }
        const std::optional<std::string> level = ToHost(folder.substr(0, i));
        // A level that is already a folder is passed over. The first failure ends the walk, and
        // the levels made before it remain.
        if (KindOf(level) != Platform::EFileKind::eDIRECTORY && !(level && Platform::MakeDirectory(*level))) {
            return false;
        }
    }
    return true;
}

bool PathName::Delete()
{
    // Nothing to delete counts as success.
    if (!Exists()) {
        return true;
    }
    // Exists() is true only for a text that has a host form, so the optional holds a value here.
    const std::string host = *ToHost(m_path);
    return IsDir() ? Platform::RemoveDirectory(host) : Platform::RemoveFile(host);
}

bool PathName::Delete(const std::string& name)
{
    if (name.empty() || !IsDir()) {
        return false;
    }
    const std::optional<std::string> host = ToHost(EndsWithSeparator(m_path) ? m_path + name : m_path + m_insertSeparator + name);
    return host && Platform::RemoveFile(*host);
}

// The new name is appended to this path's folder: "b.txt" for "C:\dir\a.txt" gives "C:\dir\b.txt".
// This object takes the new path only after the rename succeeded; on failure it still names the
// old file.
bool PathName::Rename(const std::string& newName)
{
    if (!Exists() || newName.find('\0') != std::string::npos) {
        return false;
    }
    PathName target(GetBaseAndBranch(), NT);
    target.ForceAsDir();
    target += newName;
    const std::optional<std::string> from = ToHost(m_path);
    const std::optional<std::string> to = target.ToHost(target.m_path);
    if (target.Exists() || !from || !to || !Platform::RenameNoReplace(*from, *to)) {
        return false;
    }
    *this = target;
    return true;
}

bool PathName::ReadDirectory(std::vector<std::string>& names, std::string pattern)
{
    // The folder itself must have a host form: an empty text lists nothing.
    const std::optional<std::string> host = ToHost(m_path) ? ToHost(m_path + "/" + pattern) : std::nullopt;
    return host && Platform::ListDirectory(*host, names);
}

} // namespace Core
} // namespace Qor
