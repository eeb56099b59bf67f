// Registry.cpp - key paths, value file names and the value file format of the registry stand-in.
#include "Platform/Registry.h"

#include "Platform/PercentEncoding.h"

#include <algorithm>

namespace Qor {
namespace Platform {

namespace {

// Capitals are absent because EncodeName folds them first. The slash, "%" and "=" are absent too,
// so no encoded name can add a path level, imitate an escape or start like a value file.
bool KeptAsIs(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == ' ' || byte == '_' ||
           byte == '.' || byte == '-';
}

// A key or value name folded to ASCII lower case, as one file-name component.
std::string EncodeName(const std::string& name)
{
    // Dots pass KeptAsIs, so these two names would otherwise reach the file system as the folder
    // itself and its parent.
    if (name == ".") {
        return "%2E";
    }
    if (name == "..") {
        return "%2E%2E";
    }
    std::string folded = name;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return PercentEncoded(folded, KeptAsIs);
}

const char* HiveFolder(MSWindows::HKEY root)
{
    if (root == MSWindows::HKEY_CURRENT_USER) {
        return "HKEY_CURRENT_USER";
    }
    if (root == MSWindows::HKEY_LOCAL_MACHINE) {
        return "HKEY_LOCAL_MACHINE";
    }
    return nullptr;
}

} // namespace

// The root is checked before path is assigned, so a false return leaves the caller's string as it
// was.
bool RegistryKeyPath(MSWindows::HKEY root, const std::string& subKey, std::string& path)
{
    const char* const hive = HiveFolder(root);
    if (hive == nullptr) {
        return false;
    }
    path = hive;
    std::string::size_type start = 0;
    // An empty subKey gives the hive folder alone. For A, two backslashes and B, start goes 0, 2,
    // 3, 5: the part at 2 is empty and skipped, and the result ends in "/a/b".
    while (start <= subKey.size()) {
        std::string::size_type end = subKey.find('\\', start);
        if (end == std::string::npos) {
            end = subKey.size();
        }
        if (end > start) {
            path += '/';
            path += EncodeName(subKey.substr(start, end - start));
        }
        start = end + 1;
    }
    return true;
}

// The "=" lets a value and a sub-key of the same name share a folder.
std::string RegistryValueFileName(const std::string& valueName) { return "=" + EncodeName(valueName); }

std::string FormatRegistryValue(std::uint32_t type, const std::vector<unsigned char>& data)
{
    std::string content;
    for (int shift = 0; shift < 32; shift += 8) {
        content += static_cast<char>((type >> shift) & 0xFF);
    }
    content.append(data.begin(), data.end());
    return content;
}

bool ParseRegistryValue(const std::string& content, std::uint32_t& type, std::vector<unsigned char>& data)
{
    // Exactly four bytes are a valid value with empty data.
    if (content.size() < 4) {
        return false;
    }
    type = 0;
    for (int i = 3; i >= 0; --i) {
        // The unsigned cast keeps a byte of 0x80 or more from sign-extending over the bits already
        // gathered.
        type = (type << 8) | static_cast<unsigned char>(content[static_cast<std::size_t>(i)]);
    }
    data.assign(content.begin() + 4, content.end());
    return true;
}

} // namespace Platform
} // namespace Qor
