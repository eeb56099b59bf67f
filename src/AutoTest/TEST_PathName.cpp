// TEST_PathName.cpp - the path-name self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_PathName.h"

#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/System.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Platform/ProcessInfo.h"
#include "Platform/TempFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstring>
#include <fstream>

using Qor::Core::PathName;

// A check that decides through IsFalse that its condition failed; its text is the condition's.
#define TEST_CHECK_NOT_FALSE(condition) TEST_CHECK(!Qor::Core::IsFalse(condition), #condition)

namespace {

// The names the checks spell: the text of a path, and the C runtime's working-folder functions.
std::string QorString(const PathName& path) { return static_cast<const std::string&>(path); }

// The working folder in a buffer from malloc of at least `size` bytes; null when it cannot be read.
char* _getcwd(std::nullptr_t, int size)
{
    // An empty optional means the folder could not be read, and that becomes the null result which
    // TestMakePathAbsolute checks before it goes on.
    const std::optional<std::string> folder = Qor::Platform::WorkingDirectory();
    if (!folder) {
        return nullptr;
    }
    // The block is the larger of `size` and the text with its terminating zero: with size 260, a
    // folder of 11 characters gets 260 bytes and one of 300 characters gets 301. The copy below
    // therefore fits even a folder longer than the caller asked for.
    char* text = static_cast<char*>(std::malloc(std::max<std::size_t>(static_cast<std::size_t>(size), folder->size() + 1)));
    // strcpy returns its destination, so the caller receives the malloc block and must release it
    // with std::free, which WorkingFolderRestorer does.
    return text == nullptr ? nullptr : std::strcpy(text, folder->c_str());
}

// Turns the platform's bool into the C convention of 0 for success and -1 for failure, which is
// why callers compare the result with 0.
int _chdir(const char* path) { return Qor::Platform::SetWorkingDirectory(path) ? 0 : -1; }

// The working folder as the system reports it, without a final separator.
std::string CurrentFolder() { return Qor::Platform::WorkingDirectory().value_or(std::string()); }

// Sets the working folder back to the saved one and releases the saved text.
class WorkingFolderRestorer {
public:
    // Takes over `saved`, which must come from malloc because the destructor frees it. Null is
    // allowed and makes the destructor do nothing.
    explicit WorkingFolderRestorer(char* saved) : m_saved(saved) {}
    // Two copies would hold one pointer and free it twice, so copying is ruled out.
    WorkingFolderRestorer(const WorkingFolderRestorer&) = delete;
    WorkingFolderRestorer& operator=(const WorkingFolderRestorer&) = delete;
    // Runs on every way out of the scope, a failed check included, so the tests that build their
    // paths on the working folder still find the original one.
    ~WorkingFolderRestorer()
    {
        if (m_saved != nullptr) {
            // The folder change reads the saved text, so it has to come before the free. Its
            // result is dropped, since a destructor has no way to report it.
            _chdir(m_saved);
            std::free(m_saved);
        }
    }

private:
    char* m_saved;
};

} // namespace

// Gets a name by really creating a unique file and then deleting it again, which leaves a name
// without a file. The caller creates the file and sees to its removal; the tests here do that
// through m_tempFiles.
unsigned int GetTempFileNameA(std::string& name)
{
    const std::string folder = Qor::Platform::PrivateTempDirectory();
    std::string made;
    // The empty folder is tested first, so CreateUniqueFile is not called without a folder. Either
    // failure returns before `name` is touched.
    if (folder.empty() || !Qor::Platform::CreateUniqueFile(folder, "~BR", made)) {
        return 0;
    }
    // Drops the file that reserved the name, so that a test can show that its own stream brought
    // the file into being.
    std::remove(made.c_str());
    name = made;
    return 1;
}

// Registers the tests from one table: adding a test means declaring a member in the header and
// adding a row here. The text in the row is the name the test is registered under and need not
// match the member's name.
TEST_PathName::TEST_PathName() : TestSuite("PathName Tests")
{
    typedef Qor::Core::TestMethod<TEST_PathName> Method;
    // The deleter does nothing, so the test methods can share this pointer without owning the
    // suite. An ordinary shared pointer would delete the suite when its last copy went. In return
    // it does not keep the suite alive, so the tests must not be run after the suite is gone.
    const boost::shared_ptr<TEST_PathName> self(this, Qor::Core::NoDelete());
    const struct {
        const char* name;
        void (TEST_PathName::*member)();
    } methods[] = {
        {"TestSetBase", &TEST_PathName::TestSetBase},
        {"TestExtractFNameExt", &TEST_PathName::TestExtractFNameExt},
        {"TestExtractDrivePath", &TEST_PathName::TestExtractDrivePath},
        {"ValidatePath", &TEST_PathName::TestValidatePath},
        {"ValidateFileName", &TEST_PathName::TestValidateFileName},
        {"IsPathRelative", &TEST_PathName::TestIsPathRelative},
        {"IsDirectoryRelative", &TEST_PathName::TestIsDirectoryRelative},
        {"IsDriveRelative", &TEST_PathName::TestIsDriveRelative},
        {"IsPathAbsolute", &TEST_PathName::TestIsPathAbsolute},
        {"MakePathAbsolute", &TEST_PathName::TestMakePathAbsolute},
        {"MakePathRelative", &TEST_PathName::TestMakePathRelative},
        {"FileExists", &TEST_PathName::TestFileExists},
        {"IsDir", &TEST_PathName::TestIsDir},
        {"File Delete", &TEST_PathName::TestFileDelete},
        {"Directory Create/Delete", &TEST_PathName::TestDirectoryCreateDelete},
    };
    // The rows are added from top to bottom, and each TestMethod gets its own member pointer but
    // shares the one `self`.
    for (const auto& method : methods) {
        AddTest(boost::shared_ptr<Method>(new Method(method.name, method.member, self)));
    }
}

TEST_PathName::~TEST_PathName() = default;

// Works from the names that tests put into m_tempFiles before they create the files, so a test
// that stopped halfway is cleaned up too. A file that is already gone, as after TestFileDelete,
// only makes std::remove fail, and that result is ignored.
void TEST_PathName::TearDown()
{
    for (const std::string& file : m_tempFiles) {
        std::remove(file.c_str());
    }
    // Forgets the names, so that a later tear-down does not try to remove them again.
    m_tempFiles.clear();
}

// Judges the text as a whole path, not as a bare name. That is why texts with separators or a
// drive, such as "\Test.txt" and "a:", pass in TestValidateFileName.
bool TEST_PathName::CheckValidateFileName(const std::string& text) { return PathName(text, PathName::NT).IsValid(); }

bool TEST_PathName::CheckValidatePath(const std::string& text) { return PathName(text, PathName::NT).IsValid(); }

// Covers the two setters by the part they replace: SetBase exchanges the drive or server and keeps
// folders and file name, while SetBaseAndBranch exchanges the folders as well and keeps the file
// name alone. One object serves all cases, and each assignment puts a fresh text in place before
// the next call.
void TEST_PathName::TestSetBase()
{
    PathName TestPathName("C:\\dir\\file1.txt", PathName::NT);
    TestPathName.SetBase("d:");
    TEST_CHECK( QorString(TestPathName) == "d:\\dir\\file1.txt" );
    // A bare letter has to be taken as a drive and given its colon: "d" yields "d:\dir\file1.txt",
    // the same as "d:" did above.
    TestPathName = "C:\\dir\\file1.txt"; TestPathName.SetBase("d");
    TEST_CHECK( QorString(TestPathName) == "d:\\dir\\file1.txt" );
    // The separator that ends the new base must not be doubled with the one that starts "\dir";
    // this case and the next, without it, give the same text.
    TestPathName = "C:\\dir\\file1.txt"; TestPathName.SetBase("\\\\server\\");
    TEST_CHECK( QorString(TestPathName) == "\\\\server\\dir\\file1.txt" );
    TestPathName = "C:\\dir\\file1.txt"; TestPathName.SetBase("\\\\server");
    TEST_CHECK( QorString(TestPathName) == "\\\\server\\dir\\file1.txt" );
    // For a network path the base is the server alone, so "\share" stays as the first folder:
    // "\\server\share\file1.txt" becomes "d:\share\file1.txt".
    TestPathName = "\\\\server\\share\\file1.txt"; TestPathName.SetBase("d:");
    TEST_CHECK( QorString(TestPathName) == "d:\\share\\file1.txt" );
    TestPathName = "\\\\server\\share\\file1.txt"; TestPathName.SetBase("d");
    TEST_CHECK( QorString(TestPathName) == "d:\\share\\file1.txt" );
    TestPathName = "\\\\server\\share\\file1.txt"; TestPathName.SetBase("\\\\server2\\");
    TEST_CHECK( QorString(TestPathName) == "\\\\server2\\share\\file1.txt" );
    TestPathName = "\\\\server\\share\\file1.txt"; TestPathName.SetBase("\\\\server2");
    TEST_CHECK( QorString(TestPathName) == "\\\\server2\\share\\file1.txt" );
    // "\dir" goes together with "C:", so just "file1.txt" is kept. No separator ends "d:\dir2", so
    // the setter must add one before the file name; the next case supplies it and must not get a
    // second.
    TestPathName = "C:\\dir\\file1.txt"; TestPathName.SetBaseAndBranch("d:\\dir2");
    TEST_CHECK( QorString(TestPathName) == "d:\\dir2\\file1.txt" );
    TestPathName = "C:\\dir\\file1.txt"; TestPathName.SetBaseAndBranch("d:\\dir2\\");
    TEST_CHECK( QorString(TestPathName) == "d:\\dir2\\file1.txt" );
    TestPathName = "C:\\dir\\file1.txt"; TestPathName.SetBaseAndBranch("\\\\server\\share");
    TEST_CHECK_NOT_FALSE( QorString(TestPathName) == "\\\\server\\share\\file1.txt" );
    TestPathName = "C:\\dir\\file1.txt"; TestPathName.SetBaseAndBranch("\\\\server\\share\\");
    TEST_CHECK_NOT_FALSE( QorString(TestPathName) == "\\\\server\\share\\file1.txt" );
    // Server, share and "dir1" are all replaced at once: from "\\server\share\dir1\file1.txt" and
    // "d:\dir2" comes "d:\dir2\file1.txt".
    TestPathName = "\\\\server\\share\\dir1\\file1.txt"; TestPathName.SetBaseAndBranch("d:\\dir2");
    TEST_CHECK_NOT_FALSE( QorString(TestPathName) == "d:\\dir2\\file1.txt" );
    TestPathName = "\\\\server\\share\\dir1\\file1.txt"; TestPathName.SetBaseAndBranch("d:\\dir2\\");
    TEST_CHECK_NOT_FALSE( QorString(TestPathName) == "d:\\dir2\\file1.txt" );
    TestPathName = "\\\\server\\share\\dir1\\file1.txt"; TestPathName.SetBaseAndBranch("\\\\server2\\share2\\dir2");
    TEST_CHECK_NOT_FALSE( QorString(TestPathName) == "\\\\server2\\share2\\dir2\\file1.txt" );
    TestPathName = "\\\\server\\share\\dir1\\file1.txt"; TestPathName.SetBaseAndBranch("\\\\server2\\share2\\dir2\\");
    TEST_CHECK_NOT_FALSE( QorString(TestPathName) == "\\\\server2\\share2\\dir2\\file1.txt" );
}

// The leaf is what follows the last separator or, when there is none, what follows the drive's
// colon. The cases run through absolute, network, bare, drive-relative and root-relative texts,
// mostly with a plain name, a name without extension and a name that is all extension.
void TEST_PathName::TestExtractFNameExt()
{
    PathName TestPathName("C:\\dir\\file1.txt", PathName::NT);
    TEST_CHECK( TestPathName.GetLeafAndExt() == "file1.txt" );
    TestPathName = "C:\\dir\\file"; TEST_CHECK( TestPathName.GetLeafAndExt() == "file" );
    // A name that begins with its dot has nothing before the extension, yet the dot must be kept:
    // the result is ".txt1", not "txt1".
    TestPathName = "C:\\dir\\.txt1"; TEST_CHECK( TestPathName.GetLeafAndExt() == ".txt1" );
    TestPathName = "C:\\dir\\fileWithABiggerThanNormalName.andExtention"; TEST_CHECK( TestPathName.GetLeafAndExt() == "fileWithABiggerThanNormalName.andExtention" );
    TestPathName = "C:\\dir\\another\\andagain\\file1.txt"; TEST_CHECK( TestPathName.GetLeafAndExt() == "file1.txt" );
    TestPathName = "C:\\dir\\another\\andagain\\file"; TEST_CHECK( TestPathName.GetLeafAndExt() == "file" );
    TestPathName = "C:\\dir\\another\\andagain\\.txt1"; TEST_CHECK( TestPathName.GetLeafAndExt() == ".txt1" );
    TestPathName = "C:\\dir\\another\\andagain\\fileWithABiggerThanNormalName.andExtention"; TEST_CHECK( TestPathName.GetLeafAndExt() == "fileWithABiggerThanNormalName.andExtention" );
    TestPathName = "\\\\server\\share\\dir\\file.txt1"; TEST_CHECK( TestPathName.GetLeafAndExt() == "file.txt1" );
    TestPathName = "file.txt"; TEST_CHECK( TestPathName.GetLeafAndExt() == "file.txt" );
    TestPathName = "file"; TEST_CHECK( TestPathName.GetLeafAndExt() == "file" );
    TestPathName = ".txt"; TEST_CHECK( TestPathName.GetLeafAndExt() == ".txt" );
    // No separator follows the drive here, so the colon has to end the base; otherwise the result
    // would be "C:file.txt".
    TestPathName = "C:file.txt"; TEST_CHECK( TestPathName.GetLeafAndExt() == "file.txt" );
    TestPathName = "Z:file"; TEST_CHECK( TestPathName.GetLeafAndExt() == "file" );
    TestPathName = "R:.txt"; TEST_CHECK( TestPathName.GetLeafAndExt() == ".txt" );
    TestPathName = "some\\directory\\theFile.exe"; TEST_CHECK( TestPathName.GetLeafAndExt() == "theFile.exe" );
    TestPathName = "some\\directory\\theFile"; TEST_CHECK( TestPathName.GetLeafAndExt() == "theFile" );
    TestPathName = "some\\directory\\.exe"; TEST_CHECK( TestPathName.GetLeafAndExt() == ".exe" );
    TestPathName = "\\some\\directory\\theFile.exe"; TEST_CHECK( TestPathName.GetLeafAndExt() == "theFile.exe" );
    TestPathName = "\\some\\directory\\theFile"; TEST_CHECK( TestPathName.GetLeafAndExt() == "theFile" );
    TestPathName = "\\some\\directory\\.exe"; TEST_CHECK( TestPathName.GetLeafAndExt() == ".exe" );
    TestPathName = "C:\\some\\directory\\theFile.exe"; TEST_CHECK( TestPathName.GetLeafAndExt() == "theFile.exe" );
    TestPathName = "C:\\some\\directory\\theFile"; TEST_CHECK( TestPathName.GetLeafAndExt() == "theFile" );
    TestPathName = "C:\\some\\directory\\.exe"; TEST_CHECK( TestPathName.GetLeafAndExt() == ".exe" );
    // Drive-relative with folders: the last separator decides, and the missing one after "C:" must
    // not disturb the split.
    TestPathName = "C:some\\directory\\theFile.exe"; TEST_CHECK( TestPathName.GetLeafAndExt() == "theFile.exe" );
    TestPathName = "C:some\\directory\\theFile"; TEST_CHECK( TestPathName.GetLeafAndExt() == "theFile" );
    TestPathName = "C:some\\directory\\.exe"; TEST_CHECK( TestPathName.GetLeafAndExt() == ".exe" );
}

// The counterpart of TestExtractFNameExt: what GetBaseAndBranch returns is the text in front of
// the leaf, its final separator included.
void TEST_PathName::TestExtractDrivePath()
{
    PathName TestPathName(PathName::NT);
    // The base of a network path is the server without a final separator. The share belongs to the
    // branch, which agrees with what SetBase keeps in TestSetBase.
    TestPathName = "\\\\server\\share\\dir\\file.txt1"; TEST_CHECK( TestPathName.GetBase() == "\\\\server" );
    TEST_CHECK( TestPathName.GetBaseAndBranch() == "\\\\server\\share\\dir\\" );
    TestPathName = "C:\\di r1\\file1.txt"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "C:\\di r1\\" );
    TestPathName = "C:\\dir\\file"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "C:\\dir\\" );
    TestPathName = "C:\\dir\\.txt1"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "C:\\dir\\" );
    TestPathName = "C:\\dir1\\another\\file1.txt"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "C:\\dir1\\another\\" );
    TestPathName = "C:\\dir\\another\\file"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "C:\\dir\\another\\" );
    TestPathName = "C:\\dir\\another\\.txt1"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "C:\\dir\\another\\" );
    TestPathName = "C:\\dir1\\two\\more\\file1.txt"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "C:\\dir1\\two\\more\\" );
    TestPathName = "C:\\dir\\two\\more\\file"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "C:\\dir\\two\\more\\" );
    // A text that ends in a separator has no leaf, so it comes back whole.
    TestPathName = "C:\\dir\\two\\more\\"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "C:\\dir\\two\\more\\" );
    TestPathName = "C:\\dir\\two\\more\\and\\aBIGBLOODYDIRECTORYINTHERE\\file.theext"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "C:\\dir\\two\\more\\and\\aBIGBLOODYDIRECTORYINTHERE\\" );
    // Without a drive or server the result is the branch alone, and nothing is put in front of it.
    TestPathName = "bare\\path\\"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "bare\\path\\" );
    TestPathName = "bare\\path\\spa ces\\file.txt"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "bare\\path\\spa ces\\" );
    // "F:bare" must stay drive-relative: a separator inserted after the colon would turn it into a
    // path from the root of the drive.
    TestPathName = "F:bare\\path\\"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "F:bare\\path\\" );
    TestPathName = "F:bare\\path\\spa ces\\file.txt"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "F:bare\\path\\spa ces\\" );
    // With no folders at all the result is the drive alone, "F:", without a separator added. The
    // spaces belong to the leaf and do not split it.
    TestPathName = "F:the file name.the extension"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "F:" );
    TestPathName = "Z:the file name"; TEST_CHECK( TestPathName.GetBaseAndBranch() == "Z:" );
}

// Ten valid texts, then eight that must be refused. Each refused text is one character followed by
// ".txt", so a failing check points straight at that character.
void TEST_PathName::TestValidatePath()
{
    TEST_CHECK( CheckValidatePath ("\\\\Computer\\path") == true );
    TEST_CHECK( CheckValidatePath ("D:\\path") == true );
    // The Windows form takes the forward slash as a separator too.
    TEST_CHECK( CheckValidatePath ("D:/path") == true );
    TEST_CHECK( CheckValidatePath ("..\\path") == true );
    TEST_CHECK( CheckValidatePath (".\\path") == true );
    TEST_CHECK( CheckValidatePath ("W:\\path\\no\\spaces\\file.txt") == true );
    TEST_CHECK( CheckValidatePath ("spaces bare.file") == true );
    TEST_CHECK( CheckValidatePath ("underscore_bare.file") == true );
    TEST_CHECK( CheckValidatePath ("X:\\path\\with 2 spaces") == true );
    TEST_CHECK( CheckValidatePath ("C:\\path\\no\\spaces") == true );
    TEST_CHECK( CheckValidatePath ("\".txt") == false );
    TEST_CHECK( CheckValidatePath ("*.txt") == false );
    TEST_CHECK( CheckValidatePath ("|.txt") == false );
    TEST_CHECK( CheckValidatePath ("?.txt") == false );
    TEST_CHECK( CheckValidatePath ("<.txt") == false );
    TEST_CHECK( CheckValidatePath (">.txt") == false );
    // A colon is valid after a drive letter, as in "D:\path" above, but not where no letter
    // precedes it.
    TEST_CHECK( CheckValidatePath (":.txt") == false );
    TEST_CHECK( CheckValidatePath (";.txt") == false );
}

void TEST_PathName::TestValidateFileName()
{
    TEST_CHECK( CheckValidateFileName ("Test.txt") == true );
    TEST_CHECK( CheckValidateFileName ("_Test.txt.txt") == true );
    TEST_CHECK( CheckValidateFileName ("bare.fi_le") == true );
    TEST_CHECK( CheckValidateFileName ("spaces bare.fi.le") == true );
    TEST_CHECK( CheckValidateFileName ("under_score_bare.file") == true );
    TEST_CHECK( CheckValidateFileName ("bare") == true );
    TEST_CHECK( CheckValidateFileName ("spaces bare") == true );
    TEST_CHECK( CheckValidateFileName ("underscore_bare") == true );
    // Valid because a leading separator is read as the root folder, with ".txt" as the file name
    // in it.
    TEST_CHECK( CheckValidateFileName ("/.txt") == true );
    TEST_CHECK( CheckValidateFileName ("\\Test.txt") == true );
    // A drive alone is a valid path, while ":.txt" below fails for lack of a letter.
    TEST_CHECK( CheckValidateFileName ("a:") == true );
    TEST_CHECK( CheckValidateFileName ("\".txt") == false );
    TEST_CHECK( CheckValidateFileName ("*.txt") == false );
    TEST_CHECK( CheckValidateFileName ("|.txt") == false );
    TEST_CHECK( CheckValidateFileName ("?.txt") == false );
    TEST_CHECK( CheckValidateFileName ("<.txt") == false );
    TEST_CHECK( CheckValidateFileName (">.txt") == false );
    TEST_CHECK( CheckValidateFileName (":.txt") == false );
    TEST_CHECK( CheckValidateFileName (";.txt") == false );
}

// A path counts as relative as soon as its drive or its root is missing, because its meaning then
// depends on the current drive or folder. Of the five texts just "C:\" and the network path name a
// place by themselves.
void TEST_PathName::TestIsPathRelative()
{
    PathName TestPathName(PathName::NT);
    TestPathName = "C:\\"; TEST_CHECK( TestPathName.IsRelative() == false );
    // Starts at the root but names no drive, so it is relative to the current drive.
    TestPathName = "\\Test"; TEST_CHECK( TestPathName.IsRelative() == true );
    // Names a drive but no root, so it is relative to the current folder of that drive.
    TestPathName = "C:Test"; TEST_CHECK( TestPathName.IsRelative() == true );
    TestPathName = ".\\Test"; TEST_CHECK( TestPathName.IsRelative() == true );
    TestPathName = "\\\\Computer\\Test"; TEST_CHECK( TestPathName.IsRelative() == false );
}

// IsRelative does not tell the kinds of relative path apart, so this test asks the same five
// questions as TestIsPathRelative and TestIsDriveRelative. A change to that rule has to be carried
// into all three.
void TEST_PathName::TestIsDirectoryRelative()
{
    PathName TestPathName(PathName::NT);
    TestPathName = "C:\\"; TEST_CHECK( TestPathName.IsRelative() == false );
    TestPathName = "\\Test"; TEST_CHECK( TestPathName.IsRelative() == true );
    TestPathName = "C:Test"; TEST_CHECK( TestPathName.IsRelative() == true );
    TestPathName = ".\\Test"; TEST_CHECK( TestPathName.IsRelative() == true );
    TestPathName = "\\\\Computer\\Test"; TEST_CHECK( TestPathName.IsRelative() == false );
}

void TEST_PathName::TestIsDriveRelative()
{
    PathName TestPathName(PathName::NT);
    TestPathName = "C:\\"; TEST_CHECK( TestPathName.IsRelative() == false );
    TestPathName = "\\Test"; TEST_CHECK( TestPathName.IsRelative() == true );
    TestPathName = "C:Test"; TEST_CHECK( TestPathName.IsRelative() == true );
    TestPathName = ".\\Test"; TEST_CHECK( TestPathName.IsRelative() == true );
    TestPathName = "\\\\Computer\\Test"; TEST_CHECK( TestPathName.IsRelative() == false );
}

// The first five texts are those of the relative tests, with each answer turned round, so
// IsAbsolute and IsRelative must stay exact opposites on them. The last two show that a final
// separator does not make a dot path absolute.
void TEST_PathName::TestIsPathAbsolute()
{
    PathName TestPathName(PathName::NT);
    TestPathName = "C:\\"; TEST_CHECK( TestPathName.IsAbsolute() == true );
    TestPathName = "\\Test"; TEST_CHECK( TestPathName.IsAbsolute() == false );
    TestPathName = "C:Test"; TEST_CHECK( TestPathName.IsAbsolute() == false );
    TestPathName = ".\\Test"; TEST_CHECK( TestPathName.IsAbsolute() == false );
    TestPathName = "\\\\Computer\\Test"; TEST_CHECK( TestPathName.IsAbsolute() == true );
    TestPathName = "C:\\Test"; TEST_CHECK( TestPathName.IsAbsolute() == true );
    TestPathName = "..\\"; TEST_CHECK( TestPathName.IsAbsolute() == false );
    TestPathName = ".\\"; TEST_CHECK( TestPathName.IsAbsolute() == false );
}
// Makes the process's own folder the working folder, then spells that folder in several relative
// ways and expects ForceAbsolute to bring each back to sAppPath. The last three cases use other
// paths and check whether the text changes.
void TEST_PathName::TestMakePathAbsolute()
{
    char* oldPath = _getcwd(nullptr, 260);
    // Comes before the restorer is made: with null there is neither a folder to go back to nor a
    // block to free.
    TEST_CHECK( oldPath != 0 );
    // Has to stand above the folder change, so that each later check that fails still leads back
    // to the saved folder.
    const WorkingFolderRestorer restorer(oldPath);

    std::string sAppPath;
    Qor::Core::System::Instance()->GetProcessPath(sAppPath);
    // ForceAbsolute resolves against the working folder, so that folder must equal the expected
    // result before any relative text is tried.
    TEST_CHECK( _chdir(sAppPath.c_str()) == 0 );
    // Cuts the last character, which the cases below take to be the final separator: "C:\app\"
    // becomes "C:\app".
    const std::string sAppPathNoUnderscore = sAppPath.substr(0, sAppPath.size() - 1);

    PathName TestPathName(sAppPath, PathName::NT);
    // A path that is already absolute must succeed and stay as it is.
    TEST_CHECK( TestPathName.ForceAbsolute() );
    TEST_CHECK( TestPathName == sAppPath );

    // The separators are the process folder's own; a POSIX folder has no drive, and "." stands
    // for the drive alone.
    const std::string::size_type F = sAppPath.find_first_of("\\/");
    // Leaves out the drive: with "C:\app\", F is 2 and the text is "\app\", so the current drive
    // has to be supplied. Where F is 0 this is the whole path again.
    TestPathName = sAppPath.substr(F);
    TEST_CHECK( TestPathName.ForceAbsolute() );
    TEST_CHECK( TestPathName == sAppPath );

    TestPathName = ".\\";
    TEST_CHECK( TestPathName.ForceAbsolute() );
    TEST_CHECK( TestPathName == sAppPath );

    // The part before the first separator, "C:" for "C:\app\", stands for the current folder of
    // that drive. With F at 0 that part would be empty, hence the dot.
    TestPathName = F == 0 ? std::string(".") : sAppPath.substr(0, F);
    TEST_CHECK( TestPathName.ForceAbsolute() );
    // The text given has no final separator, so a result with or without one is accepted.
    TEST_CHECK( TestPathName == sAppPath || TestPathName == sAppPathNoUnderscore );

    const std::string::size_type L = sAppPathNoUnderscore.find_last_of("\\/");
    // Goes up one folder and down again: for "C:\app", L is 2 and the text becomes "..\\app" with
    // two separators in a row, which ForceAbsolute must treat as one.
    TestPathName = "..\\" + sAppPathNoUnderscore.substr(L);
    TEST_CHECK( TestPathName.ForceAbsolute() );
    TEST_CHECK( TestPathName == sAppPath || TestPathName == sAppPathNoUnderscore );

    std::string sTmpPath = "\\Test";
    TestPathName = sTmpPath;
    TEST_CHECK( TestPathName.ForceAbsolute() );
    // What the result is depends on the current drive, so the check asks just that the text
    // changed.
    TEST_CHECK( TestPathName != sTmpPath );

    sTmpPath = "Z:Test";
    TestPathName = sTmpPath;
    TEST_CHECK( TestPathName.ForceAbsolute() );
    TEST_CHECK( TestPathName != sTmpPath );

    sTmpPath = "\\\\Computer\\Test";
    TestPathName = sTmpPath;
    TEST_CHECK( TestPathName.ForceAbsolute() );
    // A network path is absolute already, so success must leave it unchanged.
    TEST_CHECK( TestPathName == sTmpPath );
}

// Takes the drive away but keeps the separator after it. "\temp\test.txt" is relative by the rule
// of TestIsPathRelative, since it names no drive.
void TEST_PathName::TestMakePathRelative()
{
    PathName TestPathName(PathName::NT);
    TestPathName = "c:\\temp\\test.txt";
    TestPathName.ForceRelative("");
    TEST_CHECK( QorString(TestPathName) == "\\temp\\test.txt" );
}

void TEST_PathName::TestFileExists()
{
    // CurrentFolder gives no final separator, so one is added before names are appended.
    const std::string folder = CurrentFolder() + "\\";
    PathName TestPathName(PathName::NT);
    TestPathName = folder + "."; TEST_CHECK( TestPathName.Exists() == true );
    TestPathName = folder; TEST_CHECK( TestPathName.Exists() == true );
    TestPathName = folder + "__A_B_C_D_E_F_G_H__"; TEST_CHECK( TestPathName.Exists() == false );
    // With a final separator the missing name is read as a folder and not as a leaf, which must
    // give the same answer.
    TestPathName = folder + "__A_B_C_D_E_F_G_H__\\"; TEST_CHECK( TestPathName.Exists() == false );
    // The asterisk is a wildcard in Windows searches; Exists must answer false and not match it
    // against the entries of the folder.
    TestPathName = folder + "_()_*_()_"; TEST_CHECK( TestPathName.Exists() == false );
}

void TEST_PathName::TestIsDir()
{
    const std::string folder = CurrentFolder() + "\\";
    PathName TestPathName(PathName::NT);
    TestPathName = folder + "."; TEST_CHECK( TestPathName.IsDir() == true );
    TestPathName = folder; TEST_CHECK( TestPathName.IsDir() == true );
    // A missing entry is simply not a directory: the answer is false, not an error.
    TestPathName = folder + "__A_B_C_D_E_F_G_H__"; TEST_CHECK( TestPathName.IsDir() == false );
    TestPathName = folder + "__A_B_C_D_E_F_G_H__\\"; TEST_CHECK( TestPathName.IsDir() == false );

    std::string sTest;
    TEST_CHECK( GetTempFileNameA (sTest) != 0 );
    // Recorded before the file is created, so TearDown removes it even if one of the checks below
    // fails.
    m_tempFiles.push_back(sTest);
    // Opening the stream creates the empty file. It stays open during the checks and is closed
    // when the test returns.
    std::ofstream file(sTest.c_str());
    TestPathName = sTest;
    TEST_CHECK( TestPathName.Exists() == true );
    // Together with the check above this shows that false comes from the kind of entry, not from
    // its absence.
    TEST_CHECK( TestPathName.IsDir() == false );
}

void TEST_PathName::TestFileDelete()
{
    std::string sTest;
    TEST_CHECK( GetTempFileNameA (sTest) != 0 );
    m_tempFiles.push_back(sTest);
    // The temporary stream creates the file and closes it at once, because Windows normally
    // refuses to delete a file that is still open.
    std::ofstream(sTest.c_str()).close();
    PathName TestPathName(sTest, PathName::NT);
    TEST_CHECK( TestPathName.Exists() == true );
    PathName DeletePathName(PathName::NT);
    // This object receives the folder alone, and the file name goes to Delete as an argument:
    // "C:\t\~BR1" is split into "C:\t\" and "~BR1". The test thus also relies on the two getters
    // fitting together.
    DeletePathName.SetBaseAndBranch(TestPathName.GetBaseAndBranch());
    TEST_CHECK( DeletePathName.Delete (TestPathName.GetLeafAndExt ()) );
    TEST_CHECK( TestPathName.Exists() == false );
    // The file is gone by now, so a second deletion must report failure.
    TEST_CHECK( !DeletePathName.Delete (TestPathName.GetLeafAndExt ()) );
}

void TEST_PathName::TestDirectoryCreateDelete()
{
    PathName TmpPath(PathName::NT);
    // The working folder comes without a final separator, which SetBaseAndBranch accepts, so
    // "TmpName" is added as a folder below it.
    TmpPath.SetBaseAndBranch(CurrentFolder());
    TmpPath.AddBranch("TmpName");
    // The test needs the name to be free at the start; it also proves that the folder found later
    // was made by the call below.
    TEST_CHECK( !TmpPath.Exists () );
    TEST_CHECK( TmpPath.CreateDirectoryA () );
    TEST_CHECK( TmpPath.Exists () );
    TEST_CHECK( TmpPath.IsDir () );
    // Without an argument Delete removes what the path itself names, here the empty folder, unlike
    // the form with a leaf in TestFileDelete.
    TEST_CHECK( TmpPath.Delete () );
    TEST_CHECK( !TmpPath.Exists () );
}
