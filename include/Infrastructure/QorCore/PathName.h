// PathName.h - a file-system path read as base, branch, leaf and extension, with its file operations.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Qor {
namespace Core {

// A path text in the Windows form (NT: drive letters, UNC texts, "/" and "\" as separators) or the
// UNIX form ("/" only). The parts of "C:\dir\file.txt" are base "C", branch "\dir\", leaf "file" and
// extension "txt"; the base of "\\host\share\f" is "\\host" and its branch "\share\".
//
// File-system operations map the text to a host path first: NT texts have every backslash turned
// into "/", and a drive text ("C:..."), a UNC text or a text holding a NUL has no host form, so those
// operations fail closed (not existing, not a directory, length 0, nothing created, renamed or
// listed, nothing to delete). A plain value without locks; distinct objects may be used on distinct
// threads.
class QORCORE_API PathName {
public:
    enum PathFormat { NT = 0, UNIX = 1 };

    PathName(const std::string& path, PathFormat format);
    PathName(const char* path, PathFormat format);
    explicit PathName(PathFormat format = NT);

    // Replace the text, keep the format settings and derive the separators from the new text.
    PathName& operator=(const std::string& path);
    PathName& operator=(const char* path);

    // Exact, case-sensitive comparison of the text.
    bool operator==(const std::string& text) const { return m_path == text; }
    bool operator!=(const std::string& text) const { return m_path != text; }
    bool operator==(const char* text) const { return m_path == text; }
    bool operator!=(const char* text) const { return m_path != text; }

    operator const char*() const { return m_path.c_str(); }
    operator const std::string&() const { return m_path; }

    // The text starts with two backslashes.
    bool IsUNC() const;
    std::string GetBase() const;
    bool HasBase() const;
    // The directories up to and including the last separator; for a UNC text the share is included.
    std::string GetBranch() const;
    // True when the text holds a separator.
    bool HasBranch() const;
    // The text up to and including the last separator; without one, the base and ":" (or empty).
    std::string GetBaseAndBranch() const;
    std::string GetLeaf() const;
    bool HasLeaf() const;
    std::string GetExt() const;
    bool HasExt() const;
    std::string GetLeafAndExt() const;
    // Absolute: a UNC text or a drive followed by a separator. "\x", "C:x" and "/x" are relative.
    bool IsAbsolute() const;
    bool IsRelative() const { return !IsAbsolute(); }
    // Checks the base, doubled separators, the length of each component and its characters.
    bool IsValid() const;

    // Each editor builds the new text from the current parts.
    void SetBase(const std::string& base);
    void SetBranch(const std::string& branch);
    void SetBaseAndBranch(const std::string& baseAndBranch);
    void SetLeaf(const std::string& leaf);
    void SetExt(const std::string& ext);
    void SetLeafAndExt(const std::string& leafAndExt);
    void AddBranch(const std::string& dir);
    // Appends a relative path. Raises LogicError when this path has an extension (it names a
    // file) and InvalidParameter "aPath" when aPath has a base; log name "Qor.Core.PathName".
    void operator+=(const char* aPath);
    void operator+=(const std::string& aPath) { *this += aPath.c_str(); }
    // Appends a separator unless the text is empty or already ends with one.
    void ForceAsDir();
    // Makes a relative text absolute against the working directory, lexically ("." dropped, ".."
    // pops, never above the root, no symbolic links followed); a trailing separator is kept. True
    // for a text that already is absolute. An NT text of a drive without a separator after its
    // colon ("Z:Test", "Z:") gets one there ("Z:\Test"), as Windows does for a drive without a
    // current folder, and still has no host form. False, text unchanged, for another text without
    // a host form (such as "") or when the working directory cannot be read.
    bool ForceAbsolute();
    // With a base: makes both absolute and removes the base from the front of this path when it
    // matches, ignoring case, up to a component boundary, and then one leading separator. With an
    // empty base: removes this path's base.
    void ForceRelative(const std::string& base);

    // A text with a leaf must be an existing regular file, one without a leaf (it ends with a
    // separator or its last part is ".") an existing directory.
    bool Exists() const;
    bool IsDir() const;
    // The size of the regular file, 0 when the text names none.
    std::uint64_t GetLength() const;
    // Creates every missing directory of the branch (not the leaf); false at the first failure.
    bool CreateDirectoryA() const;
    // Removes the directory or file; true when nothing exists there afterwards.
    bool Delete();
    // Removes the file `name` inside this directory; false unless this is an existing directory.
    bool Delete(const std::string& name);
    // Renames to `newName` in the same folder, never replacing an existing entry; on success this
    // path becomes the new NT path. False for a newName holding a NUL. Raises what operator+=
    // raises for newName.
    bool Rename(const std::string& newName);
    // Appends the names of the entries of this directory that match the wildcard pattern ("*" any
    // run, "?" one character, ASCII case ignored, "*.*" the same as "*"), "." and ".." included.
    // True when the folder was read (also without a match), false when it cannot be read.
    bool ReadDirectory(std::vector<std::string>& names, std::string pattern);

protected:
    bool IsPathSeparator(char c) const;

private:
    void InitParams(PathFormat format);
    void SetNT();
    void SetUNIX();
    void SetParams(const char* nameChars, const char* separators, std::uint64_t maxName, std::uint64_t maxExt,
                   std::uint64_t maxComponent, std::uint64_t maxBase);
    void InitSeparators();

    // The host form of `text` written in this path's format.
    std::optional<std::string> ToHost(const std::string& text) const;
    std::string::size_type Start() const { return IsUNC() ? 2 : 0; }
    std::string::size_type BasePosition() const;
    std::string::size_type LastSeparator() const;
    std::string::size_type LeafBegin() const;
    std::string::size_type ExtensionDot() const;
    std::string BasePrefix(const std::string& branch) const;
    bool EndsWithSeparator(const std::string& text) const;
    bool IsNameChar(char c) const;
    bool IsValidBase(std::string::size_type basePosition) const;
    bool IsValidComponent(const std::string& component) const;

    std::string m_path;
    const char* m_nameChars;
    const char* m_separators;
    char m_insertSeparator;
    const char* m_extSeparator;
    const char* m_baseSeparator;
    std::uint64_t m_maxName;
    std::uint64_t m_maxExt;
    std::uint64_t m_maxComponent;
    std::uint64_t m_maxBase;
};

} // namespace Core
} // namespace Qor
