// qorcore-selftest - starts the library, runs its checks and self-test suites and reports each test.
//
// Usage: qorcore-selftest [--suite NAME] [--fatal-demo] [--fault-demo]. With --suite only the suite
// of that name
// (its name, such as "PathName Tests", or its class, such as TEST_PathName) runs. Ends with
// "N passed, N failed, N skipped" and exits with 1 when a test failed, 2 for an unknown suite or
// option.
#include "FatalDemo.h"
#include "FaultDemo.h"
#include "SelfTest.h"
#include "SuiteRunner.h"

#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/Types.h"

#include <cstring>
#include <iostream>

namespace {

// The suite named by its test name or its class, or null.
boost::shared_ptr<Qor::Core::TestSuite> FindSuite(const SelfTest::Suites& suites, const std::string& name)
{
    for (const auto& suite : suites) {
        const Qor::Core::TestSuite& object = *suite;
        if (object.GetName() == name || Qor::Core::ReadableTypeName(typeid(object)) == "class " + name) {
            return suite;
        }
    }
    return boost::shared_ptr<Qor::Core::TestSuite>();
}

void PrintSuiteNames(const SelfTest::Suites& suites)
{
    std::cerr << "The suites are:\n";
    for (const auto& suite : suites) {
        std::cerr << "  " << suite->GetName() << '\n';
    }
}

// Runs what the arguments ask for; false for an unknown suite or option.
bool Run(int argc, char** argv)
{
    const SelfTest::Suites suites = SelfTest::MakeSuites();
    if (argc > 1 && !(argc == 3 && std::strcmp(argv[1], "--suite") == 0)) {
        std::cerr << "usage: qorcore-selftest [--suite NAME | --fatal-demo | --fault-demo]\n";
        return false;
    }
    if (argc == 3) {
        const boost::shared_ptr<Qor::Core::TestSuite> suite = FindSuite(suites, argv[2]);
        if (!suite) {
            std::cerr << "qorcore-selftest: no suite named \"" << argv[2] << "\"\n";
            PrintSuiteNames(suites);
            return false;
        }
        SelfTest::RunSuite(*suite, std::cout);
        return true;
    }
    SelfTest::RunChecks(std::cout);
    for (const auto& suite : suites) {
        SelfTest::RunSuite(*suite, std::cout);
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
    InitializeQorCore();
    const bool understood = Run(argc, argv);
    ShutdownQorCore();
    if (!understood) {
        return 2;
    }
    const SelfTest::Tally& tally = SelfTest::RunTally();
    std::cout << '\n' << tally.passed << " passed, " << tally.failed << " failed, " << tally.skipped << " skipped\n";
    return tally.failed == 0 ? 0 : 1;
}
