// Callback.h - free functions and member functions behind small abstract interfaces, in four
// shapes: no argument and no result, one argument, one result, or both.
#pragma once

namespace Qor {
namespace Core {

// The interfaces. Invoke calls what the callback holds once, on the invoking thread, before it
// returns, passing the argument on and returning the result; what that throws goes on to the
// caller. A callback takes no lock and changes no state of its own, so it may be invoked from
// several threads at once whenever what it calls may, and Invoke does not touch the callback after
// the call returns (what it calls may destroy the callback). Callbacks are usually made with new
// and held by a boost::shared_ptr to their interface; destroying one destroys nothing it refers to.
class Callback {
public:
    virtual ~Callback() = default;
    virtual void Invoke() = 0;
};

template <class A> class CallbackArg {
public:
    virtual ~CallbackArg() = default;
    virtual void Invoke(A argument) = 0;
};

template <class R> class CallbackRet {
public:
    virtual ~CallbackRet() = default;
    virtual R Invoke() = 0;
};

template <class R, class A> class CallbackRetArg {
public:
    virtual ~CallbackRetArg() = default;
    virtual R Invoke(A argument) = 0;
};

// The global callbacks hold a pointer to a free function, which must not be null.
class GlobalCallback : public Callback {
public:
    explicit GlobalCallback(void (*function)()) : m_function(function) {}
    void Invoke() override { m_function(); }

private:
    void (*m_function)();
};

template <class A> class GlobalCallbackArg : public CallbackArg<A> {
public:
    explicit GlobalCallbackArg(void (*function)(A)) : m_function(function) {}
    void Invoke(A argument) override { m_function(argument); }

private:
    void (*m_function)(A);
};

template <class R> class GlobalCallbackRet : public CallbackRet<R> {
public:
    explicit GlobalCallbackRet(R (*function)()) : m_function(function) {}
    R Invoke() override { return m_function(); }

private:
    R (*m_function)();
};

template <class R, class A> class GlobalCallbackRetArg : public CallbackRetArg<R, A> {
public:
    explicit GlobalCallbackRetArg(R (*function)(A)) : m_function(function) {}
    R Invoke(A argument) override { return m_function(argument); }

private:
    R (*m_function)(A);
};

// The method callbacks hold a plain pointer to their object and a member function of its class,
// and own neither: the object must outlive every call made through them. The member runs on the
// invoking thread under no lock of the callback's, so an object whose callbacks run on several
// threads guards its own state.
template <class T> class MethodCallback : public Callback {
public:
    MethodCallback(T* object, void (T::*method)()) : m_object(object), m_method(method) {}
    void Invoke() override { (m_object->*m_method)(); }

private:
    T* m_object;
    void (T::*m_method)();
};

template <class T, class A> class MethodCallbackArg : public CallbackArg<A> {
public:
    MethodCallbackArg(T* object, void (T::*method)(A)) : m_object(object), m_method(method) {}
    void Invoke(A argument) override { (m_object->*m_method)(argument); }

private:
    T* m_object;
    void (T::*m_method)(A);
};

template <class T, class R> class MethodCallbackRet : public CallbackRet<R> {
public:
    MethodCallbackRet(T* object, R (T::*method)()) : m_object(object), m_method(method) {}
    R Invoke() override { return (m_object->*m_method)(); }

private:
    T* m_object;
    R (T::*m_method)();
};

template <class T, class R, class A> class MethodCallbackRetArg : public CallbackRetArg<R, A> {
public:
    MethodCallbackRetArg(T* object, R (T::*method)(A)) : m_object(object), m_method(method) {}
    R Invoke(A argument) override { return (m_object->*m_method)(argument); }

private:
    T* m_object;
    R (T::*m_method)(A);
};

} // namespace Core
} // namespace Qor
