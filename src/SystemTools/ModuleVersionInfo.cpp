// ModuleVersionInfo.cpp - the US-English version strings of a module.
#include "Infrastructure/QorCore/ModuleVersionInfo.h"

#include "Infrastructure/QorCore/PathName.h"
#include "Platform/DynamicLibrary.h"
#include "Platform/LoadOrder.h"
#include "Platform/VersionResource.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace Qor {
namespace Core {

// Collects the version strings of one module file into m_values, keyed by string name. Create asks
// for the size of the version resource and returns a null pointer when it is zero; otherwise it
// stores the path and file name and lets ReadStrings add what the US-English string table holds.
// The overload taking a module handle first turns it into a path and then goes the same way. Get
// looks only at what was gathered then and does not return to the file.
const std::string ModuleVersionInfo::sCOMMENTS QOR_INIT(KEYS) = "Comments";
const std::string ModuleVersionInfo::sCOMPANY_NAME QOR_INIT(KEYS) = "CompanyName";
const std::string ModuleVersionInfo::sFILE_DESCRIPTION QOR_INIT(KEYS) = "FileDescription";
const std::string ModuleVersionInfo::sFILE_VERSION QOR_INIT(KEYS) = "FileVersion";
const std::string ModuleVersionInfo::sINTERNAL_NAME QOR_INIT(KEYS) = "InternalName";
const std::string ModuleVersionInfo::sLEGAL_COPYRIGHT QOR_INIT(KEYS) = "LegalCopyright";
const std::string ModuleVersionInfo::sLEGAL_TRADEMARKS QOR_INIT(KEYS) = "LegalTrademarks";
const std::string ModuleVersionInfo::sORIGINAL_FILENAME QOR_INIT(KEYS) = "OriginalFilename";
const std::string ModuleVersionInfo::sPRODUCT_NAME QOR_INIT(KEYS) = "ProductName";
const std::string ModuleVersionInfo::sPRODUCT_VERSION QOR_INIT(KEYS) = "ProductVersion";
const std::string ModuleVersionInfo::sSPECIAL_BUILD QOR_INIT(KEYS) = "SpecialBuild";
// This key and the next are not read from the resource: Create fills them from the path, so they
// are present even when ReadStrings finds nothing.
const std::string ModuleVersionInfo::sPATH_NAME QOR_INIT(KEYS) = "PathName";
const std::string ModuleVersionInfo::sFILE_NAME QOR_INIT(KEYS) = "FileName";

namespace {

constexpr std::uint16_t kUS_ENGLISH = 1033;

// The first (language, code page) pair of the US-English table, or false.
bool FindUSEnglish(const std::vector<char>& block, std::uint16_t& codePage)
{
    void* pairs = nullptr;
    unsigned int length = 0;
    if (!Platform::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &pairs, &length)) {
        return false;
    }
    const auto* words = static_cast<const std::uint16_t*>(pairs);
    // length counts bytes, so 8 bytes are four words and the loop visits i = 0 and i = 2. Testing
    // i + 1 keeps a trailing odd word from being read as half a pair.
    for (unsigned int i = 0; i + 1 < length / sizeof(std::uint16_t); i += 2) {
        if (words[i] == kUS_ENGLISH) {
            codePage = words[i + 1];
            return true;
        }
    }
    return false;
}

} // namespace

boost::shared_ptr<ModuleVersionInfo> ModuleVersionInfo::Create(const std::string& path)
{
    Platform::DWORD handle = 0;
    const Platform::DWORD size = Platform::GetFileVersionInfoSizeA(path.c_str(), &handle);
    if (size == 0) {
        return boost::shared_ptr<ModuleVersionInfo>();
    }
    boost::shared_ptr<ModuleVersionInfo> info(new ModuleVersionInfo);
    info->m_values[sPATH_NAME] = path;
    info->m_values[sFILE_NAME] = PathName(path, PathName::UNIX).GetLeafAndExt();
    info->ReadStrings(path, handle, size);
    return info;
}

boost::shared_ptr<ModuleVersionInfo> ModuleVersionInfo::Create(HINSTANCE module)
{
    const std::string path = Platform::GetModuleFileNameA(module);
    return path.empty() ? boost::shared_ptr<ModuleVersionInfo>() : Create(path);
}

void ModuleVersionInfo::ReadStrings(const std::string& path, std::uint32_t handle, std::uint32_t size)
{
    std::vector<char> block(size);
    std::uint16_t codePage = 0;
    // The block must be filled before its translation table can be searched. If either step fails,
    // m_values keeps just the path and the file name.
    if (!Platform::GetFileVersionInfoA(path.c_str(), handle, static_cast<Platform::DWORD>(block.size()), block.data()) ||
        !FindUSEnglish(block, codePage)) {
        return;
    }
    const std::string* const keys[] = {&sCOMMENTS,         &sCOMPANY_NAME,      &sFILE_DESCRIPTION, &sFILE_VERSION,
                                       &sINTERNAL_NAME,    &sLEGAL_COPYRIGHT,   &sLEGAL_TRADEMARKS, &sORIGINAL_FILENAME,
                                       &sPRODUCT_NAME,     &sPRODUCT_VERSION,   &sSPECIAL_BUILD};
    char table[32];
    // With code page 1200 this gives \StringFileInfo\040904b0\, since 1033 is 0409 in hex. That is
    // 25 characters plus the terminator, within the 32 bytes.
    std::snprintf(table, sizeof table, "\\StringFileInfo\\%04x%04x\\", kUS_ENGLISH, codePage);
    for (const std::string* key : keys) {
        void* text = nullptr;
        unsigned int length = 0;
        // The text lies inside block, which is gone after the return, so it is copied out. A
        // string the table lacks adds no entry, and Get then returns false for it.
        if (Platform::VerQueryValueA(block.data(), (table + *key).c_str(), &text, &length) && text != nullptr) {
            m_values[*key] = static_cast<const char*>(text);
        }
    }
}

bool ModuleVersionInfo::Get(const std::string& key, std::string& value) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return false;
    }
    value = it->second;
    return true;
}

} // namespace Core
} // namespace Qor
