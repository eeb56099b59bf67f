// CallbackTask.h - tasks that run a callback once, and StartThread, which puts one on a new thread.
#pragma once

#include "Infrastructure/QorCore/Callback.h"
#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/Task.h"
#include "Infrastructure/QorCore/Thread.h"

#include <boost/shared_ptr.hpp>

namespace Qor {
namespace Core {

// Callback tasks keep their callback alive and never consult the directive: they cannot be
// stopped cooperatively. What the callback throws ends the thread in ERROR like any task failure.
//
// Ownership: a task shares its callback with whoever else holds it, so the callback lives at least
// as long as the task; the object a method callback points at is not kept alive and must outlive
// every run. The argument forms keep a copy of the argument made when the task is built, and each
// Run passes a copy of that. Thread of the call: each Run invokes the callback once, on the thread
// that calls Run (for a Thread, its own system thread). The forms with a result store the last one
// without a lock and return it converted to int, the thread's result; so one of them is run by one
// thread at a time.
class CallbackTask : public Task {
public:
    explicit CallbackTask(boost::shared_ptr<Callback> callback) : m_callback(callback) {}
    int Run(TaskDirective&) override
    {
        m_callback->Invoke();
        return 0;
    }

private:
    boost::shared_ptr<Callback> m_callback;
};

template <class A> class CallbackArgTask : public Task {
public:
    CallbackArgTask(boost::shared_ptr<CallbackArg<A>> callback, A argument) : m_callback(callback), m_argument(argument) {}
    int Run(TaskDirective&) override
    {
        m_callback->Invoke(m_argument);
        return 0;
    }

private:
    boost::shared_ptr<CallbackArg<A>> m_callback;
    A m_argument;
};

template <class R> class CallbackRetTask : public Task {
public:
    explicit CallbackRetTask(boost::shared_ptr<CallbackRet<R>> callback) : m_callback(callback), m_result() {}
    int Run(TaskDirective&) override
    {
        m_result = m_callback->Invoke();
        return static_cast<int>(m_result);
    }

private:
    boost::shared_ptr<CallbackRet<R>> m_callback;
    R m_result;
};

template <class R, class A> class CallbackRetArgTask : public Task {
public:
    CallbackRetArgTask(boost::shared_ptr<CallbackRetArg<R, A>> callback, A argument)
        : m_callback(callback), m_argument(argument), m_result()
    {
    }
    int Run(TaskDirective&) override
    {
        m_result = m_callback->Invoke(m_argument);
        return static_cast<int>(m_result);
    }

private:
    boost::shared_ptr<CallbackRetArg<R, A>> m_callback;
    A m_argument;
    R m_result;
};

// Each runs the callback in the matching task on a new thread with the default name, started with
// `startTimeout` (the start's own result is not passed on). Hold callbacks as pointers to their
// interface: the deduction does not look through derived classes. The returned thread keeps its
// task, and so the callback, until it is destroyed or started again with another task; the
// caller's own pointer to the callback may go at once. The callback runs on the new thread, not
// the caller's, and may still be running when StartThread returns.
inline boost::shared_ptr<Thread> StartThread(boost::shared_ptr<Callback> callback, const Elapse& startTimeout)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->Start(boost::shared_ptr<Task>(new CallbackTask(callback)), startTimeout);
    return thread;
}

template <class A>
boost::shared_ptr<Thread> StartThread(boost::shared_ptr<CallbackArg<A>> callback, A argument, const Elapse& startTimeout)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->Start(boost::shared_ptr<Task>(new CallbackArgTask<A>(callback, argument)), startTimeout);
    return thread;
}

template <class R>
boost::shared_ptr<Thread> StartThread(boost::shared_ptr<CallbackRet<R>> callback, const Elapse& startTimeout)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->Start(boost::shared_ptr<Task>(new CallbackRetTask<R>(callback)), startTimeout);
    return thread;
}

template <class R, class A>
boost::shared_ptr<Thread> StartThread(boost::shared_ptr<CallbackRetArg<R, A>> callback, A argument,
                                      const Elapse& startTimeout)
{
    const boost::shared_ptr<Thread> thread = Thread::Create("");
    thread->Start(boost::shared_ptr<Task>(new CallbackRetArgTask<R, A>(callback, argument)), startTimeout);
    return thread;
}

} // namespace Core
} // namespace Qor
