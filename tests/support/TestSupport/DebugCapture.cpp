// DebugCapture.cpp - collects the library's debugger output while it lives.
#include "TestSupport/DebugCapture.h"

#include "Platform/DebugOutput.h"

#include <mutex>

namespace TestSupport {

namespace {

// Guards the current capture and the texts of all captures.
std::mutex g_lock;
// Head of the chain of living captures, newest first, linked through m_previous. It is null
// exactly when no capture lives.
DebugCapture* g_current = nullptr;

} // namespace

DebugCapture::DebugCapture()
{
    const std::lock_guard<std::mutex> guard(g_lock);
    m_previous = g_current;
    g_current = this;
    Qor::Platform::SetDebugOutputSink(&Collect);
}

DebugCapture::~DebugCapture()
{
    const std::lock_guard<std::mutex> guard(g_lock);
    // Walks the links rather than the captures, so one that ends out of turn is unlinked as well:
    // with A, B and C created in that order, ending B makes C point to A while C goes on
    // collecting.
    DebugCapture** link = &g_current;
    while (*link != this) {
        link = &(*link)->m_previous;
    }
    *link = m_previous;
    if (g_current == nullptr) {
        Qor::Platform::SetDebugOutputSink(nullptr);
    }
}

std::string DebugCapture::Text() const
{
    // The returned copy is made before the guard releases the lock, so a concurrent Collect cannot
    // change the text halfway.
    const std::lock_guard<std::mutex> guard(g_lock);
    return m_text;
}

void DebugCapture::Clear()
{
    const std::lock_guard<std::mutex> guard(g_lock);
    m_text.clear();
}

bool DebugCapture::ReportedAssertion(const std::string& expression) const
{
    // Text() takes the lock itself; holding it here too would deadlock, as std::mutex is not
    // recursive.
    return Text().find("): Failed Assertion(" + expression + ")") != std::string::npos;
}

void DebugCapture::Collect(const char* text)
{
    const std::lock_guard<std::mutex> guard(g_lock);
    if (g_current != nullptr) {
        g_current->m_text += text;
    }
}

} // namespace TestSupport
