// CheckPathName.cpp - self-test check of path parsing and of a create, exists, delete round trip.
#include "SelfTest.h"

#include "Infrastructure/QorCore/PathName.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace {

using Qor::Core::PathName;

bool CheckParses(std::ostream& out)
{
    // The expected branch keeps its separators at both ends, while the drive comes without its
    // colon and the extension without its dot.
    const PathName drive("C:\\dir\\sub\\file.txt", PathName::NT);
    bool ok = SelfTest::Expect(out, drive.GetBase() == "C" && drive.GetBranch() == "\\dir\\sub\\" &&
                                        drive.GetLeaf() == "file" && drive.GetExt() == "txt" && drive.IsAbsolute(),
                               "C:\\dir\\sub\\file.txt splits into C, \\dir\\sub\\, file, txt and is absolute");
    // Both directions are tested: a plus sign must be refused, while a space and parentheses must
    // be accepted.
    ok &= SelfTest::Expect(out, !PathName("a+b.txt", PathName::NT).IsValid() &&
                                    PathName("dir\\my file (1).txt", PathName::NT).IsValid(),
                           "validity follows the Windows name rules");
    return ok;
}

// A fresh folder under the temporary directory, made by mkdir so that no existing one is taken.
std::filesystem::path MakeScratchFolder()
{
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    std::random_device random;
    // An error from finding the temporary directory skips the loop. A name already taken by a
    // folder makes create_directory return false without an error, so another random name is
    // tried; a real error ends the loop, and the empty path below reports it.
    for (unsigned attempt = 0; !error && attempt < 100; ++attempt) {
        const std::filesystem::path candidate = base / ("qorcore-selftest-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate, error)) {
            return candidate;
        }
    }
    return {};
}

bool CheckRoundTrip(std::ostream& out, const std::string& scratch)
{
    // The scratch part has host separators and the added part has backslashes, so the library must
    // cope with both in one path. The trailing backslash makes "deeper" a folder and not a leaf.
    PathName folder(scratch + "\\made\\deeper\\", PathName::NT);
    // The terms run from left to right: the folder must be absent, then be made, then be found.
    // Neither "made" nor "deeper" exists yet, so two levels have to be created.
    bool ok = SelfTest::Expect(out, !folder.Exists() && folder.CreateDirectoryA() && folder.Exists() && folder.IsDir(),
                               "CreateDirectoryA makes every level of a new folder");
    // This relies on the folder's text still ending in its backslash; without it the name would
    // become "deeperdata.bin".
    PathName file(static_cast<const std::string&>(folder) + "data.bin", PathName::NT);
    // The file is written through the host path and looked up through PathName, which shows that
    // both forms name the same place. The temporary stream closes at the end of the statement, so
    // all 10 bytes are on disk before GetLength is asked.
    std::ofstream(scratch + "/made/deeper/data.bin", std::ios::binary) << "0123456789";
    ok &= SelfTest::Expect(out, file.Exists() && !file.IsDir() && file.GetLength() == 10,
                           "a written file exists with its length");
    ok &= SelfTest::Expect(out, file.Delete() && !file.Exists(), "Delete removes the file");
    // The file has to be deleted first, because this step expects an empty folder.
    ok &= SelfTest::Expect(out, folder.Delete() && !folder.Exists(), "Delete removes the empty folder");
    ok &= SelfTest::Expect(out, !PathName("C:\\", PathName::NT).Exists(), "a drive text has no host form");
    return ok;
}

} // namespace

QOR_SELFTEST_CHECK(CheckPathName, "PathName", 30)
{
    bool ok = CheckParses(out);
    const std::filesystem::path scratch = MakeScratchFolder();
    if (!SelfTest::Expect(out, !scratch.empty(), "a scratch folder under the temporary directory")) {
        return false;
    }
    ok &= CheckRoundTrip(out, scratch.string());
    std::error_code ignored;
    // Clears whatever the round trip left behind, also after failed expectations, and lets no
    // cleanup error affect the result.
    std::filesystem::remove_all(scratch, ignored);
    return ok;
}
