// FaultDemo.cpp - the --fault-demo option: an access violation on a thread without the translator
// ends the child through the unhandled-exception filter, which leaves a minidump and a report.
#include "DemoChild.h"
#include "FaultDemo.h"
#include "SelfTest.h"

#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/Library.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Demonstrates an unhandled fault by having one process watch another die. The parent half,
// RunDemo, makes a folder, starts the child through RunChild with the hidden option, then judges
// it only by its exit status and the files it left. The child half, FaultOnPlainThread, starts the
// library, directs its fatal reports into that folder and faults on a new thread.
// RunFaultDemoOption hands both option names and both functions to RunDemoOption.
const char* const kDemoOption = "--fault-demo";
const char* const kChildOption = "--fault-demo-child";

// Kept out of line and out of the undefined-behaviour sanitizer, so the read faults in the
// hardware instead of ending in a sanitizer message.
__attribute__((noinline, no_sanitize("undefined"))) int ReadNull()
{
    // The pointer itself is volatile, so the compiler must load it at run time and cannot treat
    // the null read as undefined and drop it.
    int* volatile pointer = nullptr;
    return *pointer;
}

void FaultOnPlainThread(const char* base)
{
    InitializeQorCore();
    // Has to come before the fault: the parent looks for the report under this path only.
    Qor::Core::AlertManager::Instance()->SetFatalErrorBasePath(base);
    std::thread([] { ReadNull(); }).join(); // the filter ends the process
}

bool StartsWith(const fs::path& file, const std::string& prefix)
{
    // A missing file, or one shorter than the prefix, makes the read fail and so gives false.
    std::ifstream in(file, std::ios::binary);
    std::string head(prefix.size(), '\0');
    return in.read(&head[0], static_cast<std::streamsize>(head.size())) && head == prefix;
}

bool RunDemo(std::ostream& out)
{
    fs::path dir;
    if (!SelfTest::MakeDemoFolder(out, "fault-demo", dir)) {
        return false;
    }
    const fs::path base = dir / "reports";
    out << "Fault demo: a child process reads through a null pointer on a thread without the translator\n"
        << "  reports under " << base.string() << "/\n";
    const std::string output = (dir / "output.txt").string();
    const int status = SelfTest::RunChild(kChildOption, base.string() + "/", output, output);
    const fs::path fatal = SelfTest::FindFatalFolder(base);
    const fs::path dump = fatal / "CrashMiniDump.dmp";
    std::error_code ignored;
    out << "  exit status " << status << ", minidump " << (fatal.empty() ? "none" : dump.string()) << " ("
        << (fatal.empty() ? 0 : fs::file_size(dump, ignored)) << " bytes)\n";
    // exit(-1) reaches the parent as its low eight bits, hence 255. The checks are joined with &=
    // rather than &&, so a failed one does not keep the later ones from running and being counted.
    bool ok = SelfTest::Expect(out, status == 255, "the child exits with status 255 (exit(-1))");
    // Without a fatal folder, `dump` would be a bare relative name, so the empty test comes first
    // to keep the check away from the current directory.
    ok &= SelfTest::Expect(out, !fatal.empty() && StartsWith(dump, "MDMP"), "the minidump CrashMiniDump.dmp was written");
    ok &= SelfTest::Expect(out, !fatal.empty() && fs::is_regular_file(fatal / "ErrorInfo.xml"),
                           "the fatal-error report ErrorInfo.xml was written");
    // Comes after the checks, which read files in this folder. An error here does not change the
    // result.
    fs::remove_all(dir, ignored);
    out << (ok ? "\nFault demo passed.\n" : "\nFault demo FAILED.\n");
    return ok;
}

} // namespace

namespace SelfTest {

bool RunFaultDemoOption(int argc, char** argv, int& status)
{
    return RunDemoOption({kDemoOption, kChildOption, &FaultOnPlainThread, &RunDemo}, argc, argv, status);
}

} // namespace SelfTest
