// TEST_QorDictionary.h - the self-test suite "Qor::Core::Dictionary Tests" of the atom dictionary.
#pragma once

#include "Infrastructure/QorCore/TestSuite.h"

// Runs "Basics Test" (equal texts give one atom, different texts different ones, the empty text
// included), "Shortcuts Test" (a lookup through a character pointer and one through a std::string
// agree), "Convert Test" (dotted text split into atoms and atoms joined with a separator) and
// "Stress Test" (1000 texts of random bytes drawn after srand(1), looked up twice over). The atoms
// stay in the process-wide dictionary, so the suite may run any number of times in a process.
class QORCORE_API TEST_QorDictionary : public Qor::Core::TestSuite {
public:
    TEST_QorDictionary();
    ~TEST_QorDictionary() override;

private:
    void TestBasics();
    void TestShortcuts();
    void TestConvert();
    void TestStress();
};
