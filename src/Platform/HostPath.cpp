// HostPath.cpp - Windows-form path texts to host paths, and lexical resolution against the working
// directory.
#include "Platform/HostPath.h"

#include "Platform/ProcessInfo.h"

#include <algorithm>
#include <vector>

namespace Qor {
namespace Platform {

namespace {

// Both conversions work on the text alone, so neither tests whether a path exists. One rejects
// texts without a host form and swaps separators; the other puts the working directory before a
// relative path, splits the result into components and joins them again.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Keeps the components as a stack, so "/a/./b//../c" gives "a" and "c", and a ".." that meets an
// empty stack is dropped.
std::vector<std::string> NormalisedComponents(const std::string& path)
{
    std::vector<std::string> components;
    std::string::size_type begin = 0;
    while (begin <= path.size()) {
        const std::string::size_type end = std::min(path.find('/', begin), path.size());
        const std::string component = path.substr(begin, end - begin);
        if (component == "..") {
            if (!components.empty()) {
                components.pop_back();
            }
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        begin = end + 1;
    }
    return components;
}

} // namespace

std::optional<std::string> ToHostPath(const std::string& text, EPathSyntax syntax)
{
    if (text.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    if (syntax == EPathSyntax::eUNIX) {
        return text;
    }
    if (text.empty() || text.compare(0, 2, "\\\\") == 0 || (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':')) {
        return std::nullopt;
    }
    std::string host = text;
    std::replace(host.begin(), host.end(), '\\', '/');
    return host;
}

std::optional<std::string> AbsoluteHostPath(const std::string& hostPath)
{
    std::string full = hostPath;
    if (full.empty() || full[0] != '/') {
        const std::optional<std::string> cwd = WorkingDirectory();
        if (!cwd) {
            return std::nullopt;
        }
        // An empty path becomes the working directory plus "/", and the split then drops that
        // slash.
        full = *cwd + "/" + hostPath;
    }
    std::string result;
    for (const std::string& component : NormalisedComponents(full)) {
        result += "/" + component;
    }
    // The split loses a trailing slash, so "/a/b/../" is rebuilt as "/a" and gets its slash back
    // here; "/.." leaves no component and becomes "/".
    if (result.empty() || (!hostPath.empty() && hostPath.back() == '/')) {
        result += "/";
    }
    return result;
}

} // namespace Platform
} // namespace Qor
