// CheckSystem.cpp - prints the system facts the library stamps on its records.
#include "SelfTest.h"

#include "Infrastructure/QorCore/System.h"

QOR_SELFTEST_CHECK(CheckSystemFacts, "System facts", 10)
{
    Qor::Core::System* system = Qor::Core::System::Instance();
    if (!SelfTest::Expect(out, system != nullptr, "the System global exists")) {
        return false;
    }
    // The getters fill these strings through their parameters, and all values are printed before
    // any is judged, so a failed expectation can be read against the real facts.
    std::string product, version, path, name, host, os, pid;
    system->GetProductName(product);
    system->GetProductVersion(version);
    system->GetProcessPath(path);
    system->GetProcessName(name);
    system->GetHostName(host);
    system->GetOsName(os);
    system->GetProcessId(pid);
    // Path and name are printed without a separator between them, because the path is expected to
    // end with one.
    out << "  product     " << product << ' ' << version << '\n'
        << "  process     " << path << name << " (" << pid << ")\n"
        << "  host        " << host << '\n'
        << "  system      " << os << '\n'
        << "  processors  " << system->GetNumProcessors() << '\n';
    // The version is a fixed text and has to be changed together with the library's own.
    bool ok = SelfTest::Expect(out, product == "QorCore" && version == "2.1.6", "product and version");
    // The empty test must come first, since back() on an empty string is undefined.
    ok &= SelfTest::Expect(out, !path.empty() && path.back() == '/', "the process path ends with a separator");
    // Compares with the file name the program is built under, so running a renamed copy fails
    // here.
    ok &= SelfTest::Expect(out, name == "qorcore-selftest", "the process name is this program's");
    ok &= SelfTest::Expect(out, system->GetNumProcessors() >= 1, "at least one processor");
    return ok;
}
