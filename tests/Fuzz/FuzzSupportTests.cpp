// FuzzSupportTests.cpp - the fuzz targets' start-up: log entries, those of raised errors included, reach no log file.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/System.h"
#include "TestSupport/ExpectRaised.h"

#include <gtest/gtest.h>

#include <filesystem>

using Qor::Core::LogManager;

namespace {

// A service that takes nothing; installing and uninstalling it closes the default service's
// entries file, which the next entry then opens in the current process folder.
class IdleService : public IQorLogService {
public:
    void LogEntry(const QorLogEntry&) override {}
    void RegisterHandler(IQorLogHandler*) override {}
    void UnregisterHandler(IQorLogHandler*) override {}
    void RegisterLogger(IQorLogger*) override {}
    void UnregisterLogger(IQorLogger*) override {}
    void EnumLoggers(const std::string&, std::list<std::string>& names) override { names.clear(); }
    void SetSeverityFilters(const std::string&, std::uint32_t) override {}
    std::uint32_t GetSeverityFilters(const std::string&) override { return 46; }
    std::int32_t GetHandlerCount() override { return 0; }
    bool Exists(const std::string&) override { return false; }
};

// One entry logged and one error raised (which the log manager logs too).
void LogAndRaise(LogManager& manager)
{
    manager.GetLogger("Fuzz.Support")->WriteLog(QorLogError, "%s", "an entry");
    TestSupport::ExpectRaised<Qor::Core::InvalidLogPath>([&] { manager.GetLogger("Fuzz..Support"); });
}

} // namespace

TEST(FuzzSupport, StartUpDropsEveryLogEntry)
{
    LogManager& manager = *LogManager::Instance();
    manager.SetBufferingMode(false);
    IdleService idle;
    manager.InstallLogService(idle);
    manager.UninstallLogService(idle);
    std::string folder;
    Qor::Core::System::Instance()->GetProcessPath(folder);
    const std::filesystem::path entries = folder + "DefaultLog.entries";

    LogAndRaise(manager);
    ASSERT_TRUE(std::filesystem::exists(entries)) << "without the fuzz start-up the entries go to " << entries;
    const auto size = std::filesystem::file_size(entries);

    LLVMFuzzerInitialize(nullptr, nullptr);
    LogAndRaise(manager);
    EXPECT_EQ(size, std::filesystem::file_size(entries));
}
