// CheckFatal.cpp - fatal-error report settings, and the --fatal-demo option that shows an uncaught
// error's report, its text on standard error and the exit status.
#include "DemoChild.h"
#include "FatalDemo.h"
#include "SelfTest.h"

#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Library.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace Qor::Core;
namespace fs = std::filesystem;

const char* const kDemoOption = "--fatal-demo";
const char* const kChildOption = "--fatal-demo-child";
// The same text is raised in the child and searched for in both the report and standard error, so
// all three uses must share this constant.
const char* const kDemoMessage = "qorcore-selftest fatal demo: nobody catches this error";

std::string ReadFile(const fs::path& path)
{
    // A file that cannot be opened yields an empty string instead of an exception, so a missing
    // file shows up as failed Contains expectations.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The child: reports go under `base`, then an error escapes main.
void DieOfUncaughtError(const char* base)
{
    // The library is set up first and the report path is set before the raise, because the report
    // is written while the process is already dying. If the raise did return, RunDemoOption would
    // abort the child.
    InitializeQorCore();
    AlertManager::Instance()->SetFatalErrorBasePath(base);
    UnknownError(kDemoMessage).RaiseError(QOR_CODE_CONTEXT(), "Qor.SelfTest.FatalDemo", false);
}

// The report in the first fatal-error folder under `base`, or an empty path.
fs::path FindReport(const fs::path& base)
{
    const fs::path folder = SelfTest::FindFatalFolder(base);
    // The empty path is passed on as it is. Appending the file name to it would give the relative
    // path "ErrorInfo.xml", which RunDemo would take for a report that was found.
    return folder.empty() ? folder : folder / "ErrorInfo.xml";
}

// Makes a private folder, lets RunChild run this program to its death, then judges it by what it
// left: the exit status, the report file and the captured standard error.
bool RunDemo(std::ostream& out)
{
    fs::path dir;
    if (!SelfTest::MakeDemoFolder(out, "fatal-demo", dir)) {
        return false;
    }
    // The folder "reports" is not made here. If the child does not make it either, FindFatalFolder
    // finds nothing and the report counts as missing.
    const fs::path base = dir / "reports";
    out << "Fatal-error demo: a child process dies of an uncaught error\n  reports under " << base.string() << "/\n";
    // The base path is passed with a trailing slash, the same form that CheckFatalSettings expects
    // of the default path.
    const int status =
        SelfTest::RunChild(kChildOption, base.string() + "/", (dir / "stdout.txt").string(), (dir / "stderr.txt").string());
    const fs::path report = FindReport(base);
    const std::string text = report.empty() ? std::string() : ReadFile(report);
    const std::string err = ReadFile(dir / "stderr.txt");
    out << "  exit status " << status << ", report " << (report.empty() ? "none" : report.string()) << " ("
        << text.size() << " bytes)\n";
    // Only the low 8 bits of an exit code reach the parent, so -1 arrives as 255. RunChild returns
    // -1 itself for a child killed by a signal, so the two cases stay apart.
    bool ok = SelfTest::Expect(out, status == 255, "the child exits with status 255 (exit(-1))");
    ok &= SelfTest::Expect(out, !report.empty() && fs::is_regular_file(report), "the report ErrorInfo.xml exists");
    // Searching with the tags around it proves that the message is the whole content of the
    // element and not just part of some longer text.
    ok &= SelfTest::Expect(out, Contains(text, std::string("<Message>") + kDemoMessage + "</Message>"),
                           "the report holds the error's message");
    ok &= SelfTest::Expect(out, Contains(text, "<Circumstance>Fatal unhandled error</Circumstance>"),
                           "the report names the circumstance \"Fatal unhandled error\"");
    ok &= SelfTest::Expect(out, Contains(err, kDemoMessage), "standard error holds the same error");
    // The folder goes away whether the demo passed or failed, and an error in removing it does not
    // change the result.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    out << (ok ? "\nFatal-error demo passed.\n" : "\nFatal-error demo FAILED.\n");
    return ok;
}

} // namespace

namespace SelfTest {

bool RunFatalDemoOption(int argc, char** argv, int& status)
{
    // The braces fill DemoOptions by position: demo option, child option, child function, demo
    // function. Both options take part because the parent run starts the child run through the
    // second one.
    return RunDemoOption({kDemoOption, kChildOption, &DieOfUncaughtError, &RunDemo}, argc, argv, status);
}

} // namespace SelfTest

// Reads the settings only, since an uncaught error would end the self-test itself. It expects the
// defaults, so nothing in this process may change the base path before it runs.
QOR_SELFTEST_CHECK(CheckFatalSettings, "Fatal-error report settings", 120)
{
    AlertManager& manager = *AlertManager::Instance();
    // The link gives the program's full path and parent_path drops the last separator, so it is
    // added again: /opt/bin/qorcore-selftest becomes /opt/bin/.
    const std::string processDir = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
    out << "  fatal-error base path " << manager.GetFatalErrorBasePath() << ", at most "
        << AlertManager::GetMaxFatalErrorReports() << " report(s) per process\n"
        << "  run `qorcore-selftest " << kDemoOption << "` to watch a child process die of an uncaught error\n";
    bool ok = SelfTest::Expect(out, manager.GetFatalErrorBasePath() == processDir, "the base path is the process directory");
    ok &= SelfTest::Expect(out, AlertManager::GetMaxFatalErrorReports() == 1, "one report per process by default");
    return ok;
}
