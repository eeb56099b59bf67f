// ModuleVersionInfo.h - the version strings of a module, read once.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Qor {
namespace Core {

// The strings of a module's version information (on this platform the module's version note):
// the US-English table's eleven strings that it holds, and always "PathName" (the path given) and
// "FileName" (its file name with extension). Not changed after Create; readable from any thread.
class QORCORE_API ModuleVersionInfo {
public:
    typedef void* HINSTANCE;

    static const std::string sCOMMENTS;
    static const std::string sCOMPANY_NAME;
    static const std::string sFILE_DESCRIPTION;
    static const std::string sFILE_VERSION;
    static const std::string sINTERNAL_NAME;
    static const std::string sLEGAL_COPYRIGHT;
    static const std::string sLEGAL_TRADEMARKS;
    static const std::string sORIGINAL_FILENAME;
    static const std::string sPRODUCT_NAME;
    static const std::string sPRODUCT_VERSION;
    static const std::string sSPECIAL_BUILD;
    static const std::string sPATH_NAME;
    static const std::string sFILE_NAME;

    // An empty pointer when the file has no version information or is no regular file (a FIFO, a
    // device or a folder is not read, and never blocks the caller).
    static boost::shared_ptr<ModuleVersionInfo> Create(const std::string& path);
    // The same for a loaded module; an empty pointer when its file name cannot be had.
    static boost::shared_ptr<ModuleVersionInfo> Create(HINSTANCE module);

    ModuleVersionInfo& operator=(const ModuleVersionInfo& other) = default;

    // Copies the value of `key` (exact, case-sensitive) into `value`; false, `value` untouched,
    // when there is none.
    bool Get(const std::string& key, std::string& value) const;

private:
    ModuleVersionInfo() = default;
    ModuleVersionInfo(const ModuleVersionInfo& other) = default;
    void ReadStrings(const std::string& path, std::uint32_t handle, std::uint32_t size);

    std::unordered_map<std::string, std::string> m_values;
};

} // namespace Core
} // namespace Qor
