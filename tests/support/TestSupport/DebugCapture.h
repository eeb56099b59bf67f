// DebugCapture.h - collects the library's debugger output while it lives.
#pragma once

#include <string>

namespace TestSupport {

// While it lives, the debugger output of every thread is collected here instead of going to the
// system log. Captures nest: the newest living one collects, the one before it resumes when the
// newer ends. All members may be called from any thread.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    // Everything collected so far (since the last Clear), in the order it was sent.
    std::string Text() const;
    void Clear();
    // Whether a failed assertion of this expression text was reported:
    // "<file>(<line>): Failed Assertion(<expression>)".
    bool ReportedAssertion(const std::string& expression) const;

private:
    static void Collect(const char* text);

    DebugCapture* m_previous;
    std::string m_text;
};

} // namespace TestSupport
