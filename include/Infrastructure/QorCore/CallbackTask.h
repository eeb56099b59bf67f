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
// interface: the deduction does not look through derived classes.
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
