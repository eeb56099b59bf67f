// TEST_PathName.h - the self-test suite "PathName Tests" and the temporary names of the self-tests.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

#include <string>
#include <vector>

// Stores in `name` a new name, beginning with "~BR", that no file bears, inside this process's
// private folder of temporary files (so another user cannot take the name before the caller
// creates the file), and returns non-zero; returns 0, `name` unchanged, when no name can be made.
QORCORE_INTERNAL unsigned int GetTempFileNameA(std::string& name);

// Fifteen tests of the parts, relative and absolute forms, validation and file-system operations of
// PathName in the Windows form. They work in the process's working folder: "MakePathAbsolute"
// changes it for its run and sets it back; "Directory Create/Delete" creates and deletes "TmpName"
// there. The suite's tear-down removes the temporary files its tests made.
class QORCORE_INTERNAL TEST_PathName : public Qor::Core::TestSuite {
public:
    TEST_PathName();
    ~TEST_PathName() override;

protected:
    void TearDown() override;

private:
    void TestSetBase();
    void TestExtractFNameExt();
    void TestExtractDrivePath();
    void TestValidatePath();
    void TestValidateFileName();
    void TestIsPathRelative();
    void TestIsDirectoryRelative();
    void TestIsDriveRelative();
    void TestIsPathAbsolute();
    void TestMakePathAbsolute();
    void TestMakePathRelative();
    void TestFileExists();
    void TestIsDir();
    void TestFileDelete();
    void TestDirectoryCreateDelete();

    // Whether the text is valid as a path in the Windows form; the two validate alike.
    bool CheckValidateFileName(const std::string& text);
    bool CheckValidatePath(const std::string& text);

    std::vector<std::string> m_tempFiles;
};
