// DebugCapture.h - a fixture that collects the debugger output (failed assertions) of a test.
#pragma once

#include "Platform/DebugOutput.h"

#include <gtest/gtest.h>

#include <string>

class DebugCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Text().clear();
        Qor::Platform::SetDebugOutputSink(&Capture);
    }
    void TearDown() override { Qor::Platform::SetDebugOutputSink(nullptr); }

    // Everything written to the debugger output since the test began.
    static std::string& Text()
    {
        static std::string text;
        return text;
    }

    // Whether a failed assertion of this expression text was reported.
    static bool Reported(const std::string& expression)
    {
        return Text().find("): Failed Assertion(" + expression + ")") != std::string::npos;
    }

private:
    static void Capture(const char* text) { Text() += text; }
};
