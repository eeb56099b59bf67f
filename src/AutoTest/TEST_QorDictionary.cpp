// TEST_QorDictionary.cpp - the atom-dictionary self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "Infrastructure/QorCore/TEST_QorDictionary.h"

#include "Infrastructure/QorCore/Dictionary.h"
#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"

#include <cstddef>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

using Qor::Core::Dictionary;

namespace {

// Fills `str` (101 bytes) with a text of 1 to 100 random bytes, cut short at a zero byte drawn.
void DrawText(char* str)
{
    // Gives 1 to 100, so at most str[99] is drawn and the terminator lands on str[100], the last
    // of the 101 bytes.
    const int length = rand() % 100 + 1;
    for (int k = 0; k < length; ++k) {
        // Zero is among the 256 values, so a text read as a C string can be shorter than `length`,
        // and empty if the first byte is zero.
        str[k] = static_cast<char>(rand() % 256);
    }
    str[length] = '\0';
}

} // namespace

TEST_QorDictionary::TEST_QorDictionary() : TestSuite("Qor::Core::Dictionary Tests")
{
    typedef Qor::Core::TestMethod<TEST_QorDictionary> Method;
    // A non-owning pointer: the tests refer to the suite but do not delete it, so the suite must
    // outlive them.
    const boost::shared_ptr<TEST_QorDictionary> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("Basics Test", &TEST_QorDictionary::TestBasics, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Shortcuts Test", &TEST_QorDictionary::TestShortcuts, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Convert Test", &TEST_QorDictionary::TestConvert, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Stress Test", &TEST_QorDictionary::TestStress, self)));
}

TEST_QorDictionary::~TEST_QorDictionary() = default;

void TEST_QorDictionary::TestBasics()
{
    // Lookup returns pointers, and the comparisons here are of addresses, not of characters: equal
    // texts must share one atom and different texts must not.
    TEST_CHECK( Dictionary::Instance()->Lookup ("String1") != Dictionary::Instance()->Lookup ("String2") );
    TEST_CHECK( Dictionary::Instance()->Lookup ("Same string") == Dictionary::Instance()->Lookup ("Same string") );
    TEST_CHECK( Dictionary::Instance()->Lookup ("") == Dictionary::Instance()->Lookup ("") );
}

void TEST_QorDictionary::TestShortcuts()
{
    const char* atom1 = Dictionary::Instance()->Lookup("ShortcutsTest");
    const char* atom2 = Dictionary::Instance()->Lookup("ShortcutsTest");
    // The std::string overload must lead to the same atom as the character pointer.
    const char* atom3 = Dictionary::Instance()->Lookup(std::string("ShortcutsTest"));
    TEST_CHECK( (atom1 == atom2) && (atom2 == atom3) );
}

void TEST_QorDictionary::TestConvert()
{
    // A leading separator makes no empty atom: both texts give the same seven.
    for (const char* text : {"a.b.c.d.e.f.g", ".a.b.c.d.e.f.g"}) {
        // A fresh vector for each text, so that the count of seven covers one conversion.
        std::vector<const char*> atomResults;
        Qor::Core::Convert(atomResults, std::string(text), '.');
        TEST_CHECK( atomResults.size() == 7 );
        for (std::size_t i = 0; i < atomResults.size(); ++i) {
            // Index 0 gives "a" and index 6 gives "g".
            const std::string str(1, static_cast<char>('a' + i));
            TEST_CHECK( atomResults[i] == GetQorAtom (str) );
        }
        std::string strResults;
        Qor::Core::Convert(strResults, atomResults, '.');
        // Joining puts the separator before each atom, the first included, so even the text
        // without a leading dot comes back with one.
        TEST_CHECK( strResults == ".a.b.c.d.e.f.g" );
        strResults.clear();
        Qor::Core::Convert(strResults, atomResults, '/');
        TEST_CHECK( strResults == "/a/b/c/d/e/f/g" );
    }
}

void TEST_QorDictionary::TestStress()
{
    // Holds addresses, so a find succeeds when Lookup returns the very same pointer, not just an
    // equal text.
    std::unordered_set<const char*> atoms;
    char str[101];
    // The fixed seed makes the sequence repeatable; the second pass depends on DrawText being the
    // sole user of rand in both loops.
    srand(1);
    for (int i = 0; i < 1000; ++i) {
        DrawText(str);
        const char* atom = Dictionary::Instance()->Lookup(str);
        TEST_CHECK( atom == Dictionary::Instance()->Lookup (str) );
        atoms.insert(atom);
    }
    // The same texts again, in the same order.
    srand(1);
    // Runs after all 1000 texts were looked up, so it shows that atoms keep their addresses while
    // the dictionary grows.
    for (int i = 0; i < 1000; ++i) {
        DrawText(str);
        TEST_CHECK( atoms.find (Dictionary::Instance()->Lookup (str)) != atoms.end() );
    }
}
