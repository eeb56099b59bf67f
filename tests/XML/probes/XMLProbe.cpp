// XMLProbe.cpp - the probe program of the XML tests.
//
// Mode "raise-at-unload": raises an error and a warning while the library unloads at exit. The
// client never calls Shutdown, so the unload handler sets the unloading flag and then shuts the
// library down itself, destroying the singletons; the singleton below raises from its destructor.
// (An atexit handler of this program would run before the library's handler, which was registered
// when the library loaded, so it would not see the library unloading.)
//
// Mode "markup-at-unload": writes markup through a pretty-printing writer, once from main and once
// while the library unloads, each on a line of its own after a label.
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/Singleton.h"
#include "Infrastructure/QorCore/Warning.h"
#include "Infrastructure/QorCore/XMLWriter.h"
#include "Platform/DebugOutput.h"
#include "TestSupport/ProbeMain.h"

#include <iostream>

namespace {

QOR_WARNING_CLASS(UnloadTestWarning, "Warning raised at unload: %1%");

class RaisesAtUnload : public Qor::Core::Singleton<RaisesAtUnload> {
public:
    ~RaisesAtUnload() override
    {
        std::cout << "unloading " << Qor::Core::IsUnloading() << std::endl;
        Qor::Core::InvalidParameter("units", "8 & <9>").RaiseError(QOR_CODE_CONTEXT(), "Qor.Test.Unload", false);
        std::cout << "error raise returned" << std::endl;
        UnloadTestWarning("1 < 2").RaiseWarning(QOR_CODE_CONTEXT(), "Qor.Test.Unload");
        std::cout << "warning raise returned" << std::endl;
    }
};

int RaiseAtUnload(const std::vector<std::string>&)
{
    Qor::Platform::SetDebugOutputSink(&TestSupport::PrintDebugText);
    Qor::Core::Initialize();
    RaisesAtUnload::Instance();
    std::cout << "main returns" << std::endl;
    return 0;
}

void WriteMarkup(const char* label)
{
    Qor::Core::XMLWriter writer;
    std::cout << label << "\n" << writer.Markup("<a><b/></a>") << std::endl;
}

class WritesMarkupAtUnload : public Qor::Core::Singleton<WritesMarkupAtUnload> {
public:
    ~WritesMarkupAtUnload() override { WriteMarkup("at unload"); }
};

int MarkupAtUnload(const std::vector<std::string>&)
{
    Qor::Core::Initialize();
    WritesMarkupAtUnload::Instance();
    WriteMarkup("in main");
    return 0;
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {{"raise-at-unload", RaiseAtUnload}, {"markup-at-unload", MarkupAtUnload}};
}
