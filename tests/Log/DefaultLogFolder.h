// DefaultLogFolder.h - a fresh process folder for the default log files, for the length of a test.
#pragma once

#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/System.h"
#include "LogTestSupport.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <string>

namespace LogTest {

// Points the process folder at a new temporary directory with buffering off, so that entries are
// in the files when the write returns. Installing and uninstalling a service closes the entries
// file, which the next entry then opens in the current process folder. Restores the folder at the
// end; the temporary directory takes the named mutexes of its folders with it.
class DefaultLogFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        Qor::Core::System::Instance()->GetProcessPath(m_previousPath);
        m_manager->SetBufferingMode(false);
        UseProcessPath(Folder());
    }
    void TearDown() override
    {
        UseProcessPath(m_previousPath);
    }

    // The process folder, ending with "/".
    std::string Folder() const { return m_directory.Path().string() + "/"; }
    std::string PathOf(const std::string& name) const { return Folder() + name; }

    // Logs one entry without a handler, at the severity, as plain text.
    void LogPlain(QorLogSeverityEnum severity, const std::string& message)
    {
        m_manager->GetLogger("Test.DefaultLog")->WriteLog(severity, "%s", message.c_str());
    }

    static void CloseEntriesFile()
    {
        RecordingService service;
        ServiceScope installed(service);
    }

    Qor::Core::LogManager* m_manager = Qor::Core::LogManager::Instance();

private:
    static void UseProcessPath(const std::string& path)
    {
        Qor::Core::System::Instance()->SetProcessPath(path);
        CloseEntriesFile();
    }

    TestSupport::TemporaryDirectory m_directory;
    std::string m_previousPath;
};

} // namespace LogTest
