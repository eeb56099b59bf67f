// TEST_ErrorHandling.h - the self-test suite "Error Handling Tests" of the error model.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// Runs, in this order: "Test Construction" (messages, categories and severities of the suite's
// error and warning classes), "Test Errors" (the unwind stack of forwarded errors), "Test Warnings"
// (warning limits), "Test Notifications" (what alert listeners hear and how their filters select),
// "Test Cloning" (a raised clone keeps its class), "Test Derivation From Parameterized Base", "Test
// Set And Get FatalErrorBasePath" and "Test Error Recursion" (the nested-raise guard, which writes
// one report of the halted chain to standard error). TestInPlaceHandling (error handlers taking
// errors raised in place) is not registered; a subclass may run it, best in a process of its own,
// since a failed check leaves its handlers registered.
//
// The tests change the process's alert manager: they add and remove alert listeners and error
// handlers, set and lift the warning limit of their warning class, and set the fatal-error base
// path for a moment (it is set back, also after a failed check). A failed check can leave a listener
// change or a warning limit in force. The tests' probes take no lock: no other thread may raise
// alerts while the suite runs.
class QORCORE_API TEST_ErrorHandling : public Qor::Core::TestSuite {
public:
    TEST_ErrorHandling();
    ~TEST_ErrorHandling() override;

protected:
    void TestConstruction();
    void TestErrors();
    void TestWarnings();
    void TestNotifications();
    void TestInPlaceHandling();
    void TestCloning();
    void TestDerivationFromParameterizedBase();
    void TestSetAndGetFatalErrorBasePath();
    void TestRecursion();
};
