// client.cpp - starts the installed library, raises and catches an error, converts a unit value
// (whose members the library exports from its explicit instantiation), builds the module test suite
// and the exported suites without running them, and stops it.
#include "Infrastructure/QorCore/QorCore.h"

#include <cstring>
#include <iostream>

namespace {

// The module test suite holds its sixteen suites; each exported suite class constructs.
bool BuildsTheSelfTestSuites()
{
    const boost::shared_ptr<Qor::Core::TestSuite> module = GetModuleTestSuite();
    const bool sixteen = module && module->GetName() == "QorCore Tests" && module->GetNumChildTests() == 16;
    const TEST_QorTime time;
    const TEST_ErrorHandling errors;
    const TEST_QorThread threads;
    const TEST_QorRWMutex rwmutex;
    const TEST_QorDictionary dictionary;
    return sixteen && time.GetNumChildTests() == 2 && errors.GetNumChildTests() == 8 &&
           threads.GetNumChildTests() == 9 && rwmutex.GetNumChildTests() == 3 && dictionary.GetNumChildTests() == 4;
}

} // namespace

int main()
{
    InitializeQorCore();
    bool caught = false;
    try {
        Qor::Core::InvalidParameter("p", 1).RaiseError(QOR_CODE_CONTEXT(), "Client", false);
    } catch (const Qor::Core::InvalidParameter& e) {
        caught = std::strcmp(e.what(), "Invalid Parameter: p = 1") == 0;
    }
    Qor::Core::UnitizedValue<double> length(2, "Mile");
    length.ConvertTo("Meter");
    const bool converted = length.ToString() == "3218.69 m";
    const bool suites = BuildsTheSelfTestSuites();
    ShutdownQorCore();
    const bool ok = caught && converted && suites;
    std::cout << (ok ? "client ok" : "client failed") << std::endl;
    return ok ? 0 : 1;
}
