// Self-test check of logging: two loggers of one tree with different masks, seen by a log handler.
#include "SelfTest.h"

#include "Infrastructure/QorCore/LogManager.h"

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using Qor::Core::LogManager;
using Qor::Core::Logger;

namespace {

// Entries arrive on the log's writer thread while the check polls from its own, so both methods
// take the mutex, and Texts returns a copy that can be read without it.
class CollectingHandler : public IQorLogHandler {
public:
    void LoggerTreeChanged() override {}
    void HandleLogEntry(const QorLogEntry& entry) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The prefix is 13 characters long, and the length must change with it. Entries of other
        // loggers, such as "SelfTest.Threads", are dropped so that they cannot upset the exact
        // comparison.
        if (entry.LogName.compare(0, 13, "SelfTest.Log.") == 0) {
            m_texts.push_back(entry.LogName + ": " + entry.Message);
        }
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

} // namespace

QOR_SELFTEST_CHECK(CheckLog, "Loggers, severity masks and log handlers", 400)
{
    LogManager* manager = LogManager::Instance();
    if (!SelfTest::Expect(out, manager != nullptr, "the log manager exists")) {
        return false;
    }
    // The handler lives on this stack frame while the manager holds its address, so no return may
    // be added between registering and unregistering it.
    CollectingHandler handler;
    manager->RegisterHandler(&handler);
    // The mask is set on the parent node before the child logger is fetched, which is what lets
    // the check below see the inheritance.
    manager->SetSeverityFilters("SelfTest.Log.Quiet", 4); // errors only
    const boost::shared_ptr<Logger> loud = manager->GetLogger("SelfTest.Log.Loud");
    const boost::shared_ptr<Logger> quiet = manager->GetLogger("SelfTest.Log.Quiet.Child");
    // 46 is 2 + 4 + 8 + 32, so it contains the error bit 4 that is the whole mask of the quiet
    // branch.
    bool ok = SelfTest::Expect(out, loud->GetSeverityFilters() == 46, "a new logger has mask 46");
    ok &= SelfTest::Expect(out, quiet->GetSeverityFilters() == 4, "a logger below a narrowed node inherits its mask");
    // Of the six writes, loud passes the error and the information and drops the verbose entry,
    // while quiet passes only its error. That makes the three texts the wait below counts up to.
    for (const boost::shared_ptr<Logger>& logger : {loud, quiet}) {
        logger->WriteLog(QorLogError, "error %d", 1);
        logger->WriteLog(QorLogInformational, "information %d", 2);
        logger->WriteLog(QorLogVerbose, "verbose %d", 3);
    }
    // The writer thread delivers the entries; give it up to 10 s before the handler leaves.
    for (int waited = 0; handler.Texts().size() < 3 && waited < 10000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    manager->UnregisterHandler(&handler);
    // Written after the handler was removed, so it must not turn up. A fourth text would break the
    // comparison with the expected list.
    loud->WriteLog(QorLogError, "after the handler left");
    const std::vector<std::string> expected = {"SelfTest.Log.Loud: error 1", "SelfTest.Log.Loud: information 2",
                                               "SelfTest.Log.Quiet.Child: error 1"};
    ok &= SelfTest::Expect(out, handler.Texts() == expected,
                           "the handler sees exactly the entries both masks let through, in order");
    return ok;
}
