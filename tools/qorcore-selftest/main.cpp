// qorcore-selftest - starts the library, runs the registered checks and reports each one.
#include "FatalDemo.h"
#include "SelfTest.h"

#include "Infrastructure/QorCore/Library.h"

#include <algorithm>
#include <exception>
#include <iostream>

namespace SelfTest {

std::vector<Check>& Registry()
{
    static std::vector<Check> checks;
    return checks;
}

bool Expect(std::ostream& out, bool condition, const std::string& description)
{
    out << "  " << (condition ? "ok      " : "FAILED  ") << description << '\n';
    return condition;
}

} // namespace SelfTest

int main(int argc, char** argv)
{
    int status = 0;
    if (SelfTest::RunFatalDemoOption(argc, argv, status)) {
        return status;
    }
    InitializeQorCore();
    auto checks = SelfTest::Registry();
    std::stable_sort(checks.begin(), checks.end(),
                     [](const SelfTest::Check& a, const SelfTest::Check& b) { return a.order < b.order; });
    std::vector<const char*> failed;
    for (const auto& check : checks) {
        std::cout << check.name << '\n';
        bool passed = false;
        try {
            passed = check.run(std::cout);
        } catch (const std::exception& e) {
            std::cout << "  FAILED  unexpected exception: " << e.what() << '\n';
        } catch (...) {
            std::cout << "  FAILED  unexpected exception\n";
        }
        if (!passed) {
            failed.push_back(check.name);
        }
    }
    ShutdownQorCore();
    if (!failed.empty()) {
        std::cout << "\nFailed checks:\n";
        for (const char* name : failed) {
            std::cout << "  " << name << '\n';
        }
        return 1;
    }
    std::cout << "\nAll " << checks.size() << " checks passed.\n";
    return 0;
}
