// ThreadTestSupport.h - tasks made from functions, a recording thread listener and /proc readers.
#pragma once

#include "Infrastructure/QorCore/Thread.h"
#include "Threads/ThreadInternals.h"

#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace ThreadsTest {

// A task that runs a function.
class FunctionTask : public Qor::Core::Task {
public:
    explicit FunctionTask(std::function<int(Qor::Core::TaskDirective&)> body) : m_body(std::move(body)) {}
    int Run(Qor::Core::TaskDirective& directive) override { return m_body(directive); }

private:
    std::function<int(Qor::Core::TaskDirective&)> m_body;
};

inline boost::shared_ptr<Qor::Core::Task> MakeTask(std::function<int(Qor::Core::TaskDirective&)> body)
{
    return boost::shared_ptr<Qor::Core::Task>(new FunctionTask(std::move(body)));
}

// A task that returns once a stop is requested.
inline boost::shared_ptr<Qor::Core::Task> UntilStopped()
{
    return MakeTask([](Qor::Core::TaskDirective& directive) {
        directive.WaitForStopRequest();
        return 0;
    });
}

// Records what it is told, with the thread's state as it was at each error.
class RecordingListener : public Qor::Core::Thread::Listener {
public:
    void ThreadComplete(boost::shared_ptr<Qor::Core::Thread>) override
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        ++completes;
    }
    void ThreadError(boost::shared_ptr<Qor::Core::Thread> thread, Qor::Core::Error& error) override
    {
        const bool inError = thread->IsState(Qor::Core::Thread::eTHREAD_ERROR);
        const std::lock_guard<std::mutex> lock(m_mutex);
        errors.push_back(error.GetData(Qor::Core::AlertInfo::sMESSAGE));
        errorStateAlreadySet.push_back(inError);
    }
    int Completes()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return completes;
    }
    std::vector<std::string> Errors()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return errors;
    }

    int completes = 0;
    std::vector<std::string> errors;
    std::vector<bool> errorStateAlreadySet;

private:
    std::mutex m_mutex;
};

// Waits for the thread's last run to have ended, so that its exit code is final.
inline int FinalExitCode(Qor::Core::Thread& thread)
{
    Qor::Core::ThreadInternals::WaitForRunEnd(thread, 30000);
    return Qor::Core::ThreadInternals::ExitCode(thread);
}

// The name /proc shows for a thread of this process.
inline std::string ProcComm(std::uint32_t threadId)
{
    std::ifstream comm("/proc/self/task/" + std::to_string(threadId) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// The nice value /proc shows for a thread of this process (field 19 of its stat line); the whole
// process's when the id is 0.
inline int ProcNice(std::uint32_t threadId)
{
    std::ifstream stat(threadId == 0 ? std::string("/proc/self/stat")
                                     : "/proc/self/task/" + std::to_string(threadId) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    for (int number = 3; number <= 19 && fields >> field; ++number) {
    }
    return std::stoi(field);
}

} // namespace ThreadsTest
