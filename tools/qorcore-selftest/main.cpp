// qorcore-selftest - starts the library, runs its checks, the module test suite and the exported
// suites of threads, readers-writer mutexes and the atom dictionary, and reports each test.
//
// Usage: qorcore-selftest [--suite NAME] [--watchdog SECONDS] [--trace FILE] [--fatal-demo]
// [--fault-demo]. With --suite only the suite of that name (its name, such as "PathName Tests", or
// its class, such as TEST_PathName), found in the module test suite's tree (the root "QorCore Tests"
// included) or among the exported suites, runs. With --watchdog a run that has not ended after SECONDS
// is reported (the suite and test running, the results so far, the threads) and ends with status
// 124. With --trace the readers-writer suite's standard-error output (its trace) goes to FILE.
// Ends with "N passed, N failed, N skipped" and exits with 1 when a test failed, 2 for an unknown
// suite or option.
#include "FatalDemo.h"
#include "FaultDemo.h"
#include "SelfTest.h"
#include "SuiteRunner.h"
#include "Watchdog.h"

#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/TEST_QorRWMutex.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <optional>
#include <unistd.h>

namespace {

struct Options {
    std::optional<std::string> suite;
    std::optional<long> watchdogSeconds;
    std::optional<std::string> traceFile;
};

// The options in any order, each at most once; nullopt for anything else.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) {
            return std::nullopt;
        }
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--suite" && !options.suite) {
            options.suite = value;
        } else if (option == "--trace" && !options.traceFile && !value.empty()) {
            options.traceFile = value;
        } else if (option == "--watchdog" && !options.watchdogSeconds) {
            char* end = nullptr;
            const long seconds = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end != '\0' || seconds <= 0) {
                return std::nullopt;
            }
            options.watchdogSeconds = seconds;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

void PrintSuiteNames(const SelfTest::Suites& suites)
{
    std::cerr << "The suites are:\n";
    for (const std::string& name : SelfTest::SuiteNames(suites)) {
        std::cerr << "  " << name << '\n';
    }
}

// Points the standard-error descriptor at a file for its lifetime and then back; the runner's own
// lines and the watchdog keep the original.
class ErrorToFile {
public:
    explicit ErrorToFile(const std::string& file)
        : m_saved(::fcntl(2, F_DUPFD_CLOEXEC, 3)), m_file(::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644))
    {
        std::cerr.flush();
        if (m_saved >= 0 && m_file >= 0) {
            ::dup2(m_file, 2);
        }
    }
    ~ErrorToFile()
    {
        std::cerr.flush();
        if (m_saved >= 0 && m_file >= 0) {
            ::dup2(m_saved, 2);
        }
        for (const int descriptor : {m_saved, m_file}) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
    }
    ErrorToFile(const ErrorToFile&) = delete;
    ErrorToFile& operator=(const ErrorToFile&) = delete;

private:
    const int m_saved;
    const int m_file;
};

// Runs the suite, its standard error into the trace file when one is given and the suite is the
// readers-writer suite.
void RunSuite(Qor::Core::TestSuite& suite, const Options& options)
{
    std::unique_ptr<ErrorToFile> trace;
    if (options.traceFile && dynamic_cast<TEST_QorRWMutex*>(&suite) != nullptr) {
        trace.reset(new ErrorToFile(*options.traceFile));
    }
    SelfTest::RunSuite(suite, std::cout);
}

// Runs what the options ask for; false for an unknown suite.
bool Run(const Options& options)
{
    const SelfTest::Suites suites = SelfTest::MakeSuites();
    if (options.suite) {
        const boost::shared_ptr<Qor::Core::TestSuite> suite = SelfTest::FindSuite(suites, *options.suite);
        if (!suite) {
            std::cerr << "qorcore-selftest: no suite named \"" << *options.suite << "\"\n";
            PrintSuiteNames(suites);
            return false;
        }
        RunSuite(*suite, options);
        return true;
    }
    SelfTest::RunChecks(std::cout);
    for (const auto& suite : suites) {
        RunSuite(*suite, options);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int status = 0;
    if (SelfTest::RunFatalDemoOption(argc, argv, status)) {
        return status;
    }
    if (SelfTest::RunFaultDemoOption(argc, argv, status)) {
        return status;
    }
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: qorcore-selftest [--suite NAME] [--watchdog SECONDS] [--trace FILE] | --fatal-demo | "
                     "--fault-demo\n";
        return 2;
    }
    std::unique_ptr<SelfTest::Watchdog> watchdog;
    if (options->watchdogSeconds) {
        watchdog.reset(new SelfTest::Watchdog(std::chrono::seconds(*options->watchdogSeconds), "qorcore-selftest"));
    }
    InitializeQorCore();
    const bool understood = Run(*options);
    ShutdownQorCore();
    watchdog.reset();
    if (!understood) {
        return 2;
    }
    const SelfTest::Tally& tally = SelfTest::RunTally();
    std::cout << '\n' << tally.passed << " passed, " << tally.failed << " failed, " << tally.skipped << " skipped\n";
    return tally.failed == 0 ? 0 : 1;
}
