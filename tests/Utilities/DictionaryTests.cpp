// DictionaryTests.cpp - atoms: one per text, stable addresses, the same from the library and its
// clients and from every thread; splitting and joining dotted texts.
#include "Infrastructure/QorCore/Dictionary.h"
#include "TestSupport/DebugCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <set>
#include <string>
#include <vector>

using namespace Qor::Core;

namespace {

// The tests turn texts into atoms, pointers that are equal exactly when the texts are, and check
// that this holds for odd bytes, many pages, very long texts and several threads. Comparing
// vectors of atoms therefore compares addresses, while comparing an atom with a std::string
// compares characters. The later tests split dotted texts into atoms with Convert and join them
// again.
std::vector<const char*> AtomsOf(const std::vector<std::string>& texts)
{
    std::vector<const char*> atoms;
    for (const std::string& text : texts) {
        atoms.push_back(GetQorAtom(text));
    }
    return atoms;
}

// The vector starts with an unrelated atom, so each use also checks that Convert replaces the old
// contents instead of adding to them.
std::vector<const char*> Split(const char* text)
{
    std::vector<const char*> atoms{GetQorAtom("left over")};
    Convert(atoms, text, '.');
    return atoms;
}

TEST(Dictionary, OneAtomPerTextWhicheverLookupIsUsed)
{
    Dictionary* const dictionary = Dictionary::Instance();
    const char* const same = dictionary->Lookup("Same string");
    EXPECT_STREQ(same, "Same string");
    EXPECT_EQ(dictionary->Lookup(std::string("Same string")), same);
    EXPECT_EQ(GetQorAtom("Same string"), same);
    const char buffer[] = "Same string";
    EXPECT_EQ(dictionary->Lookup(buffer), same);
    // The local array has an address of its own, so the equal atom above was found by its
    // characters and not by its pointer.
    EXPECT_NE(buffer, same);
    EXPECT_NE(dictionary->Lookup("String1"), dictionary->Lookup("String2"));
    EXPECT_EQ(dictionary->Lookup(""), dictionary->Lookup(std::string()));
    EXPECT_STREQ(dictionary->Lookup(""), "");
}

TEST(Dictionary, BytesAboveAsciiAreTextsOfTheirOwn)
{
    // Bytes above 0x7F are negative where char is signed, which can upset a comparison or an
    // index. "a" beside "a\x80" also checks that a text is not confused with a longer one that
    // begins with it.
    const std::vector<std::string> texts{"\x80", "\xFF", "\x7F", "a\x80", "a", "\xC3\xA9t\xC3\xA9"};
    const std::vector<const char*> atoms = AtomsOf(texts);
    // A set of pointers drops duplicates, so its size shows that no two texts share an atom.
    EXPECT_EQ(std::set<const char*>(atoms.begin(), atoms.end()).size(), texts.size());
    EXPECT_EQ(AtomsOf(texts), atoms);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(atoms[i], texts[i]);
    }
}

TEST(Dictionary, AtomsKeepTheirAddressesAcrossManyPages)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 40000; ++i) {
        // 7919 has no factor in common with 40000, so the products run through each number below
        // 40000 once, out of order: 0, 7919, 15838 and so on. The largest product is about 317
        // million and fits an int.
        texts.push_back("atom number " + std::to_string(i * 7919 % 40000)); // > 3 pages, unsorted order
    }
    const std::vector<const char*> first = AtomsOf(texts);
    // The second pass comes after all pages were added, so an atom that had moved would show up
    // here.
    EXPECT_EQ(AtomsOf(texts), first);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // ASSERT stops at the first damaged text instead of printing up to 40000 failures.
        ASSERT_EQ(first[i], texts[i]);
    }
}

TEST(Dictionary, TextsLongerThanAPageGetAPageOfTheirOwn)
{
    const std::string small = "before the long texts";
    const char* const before = GetQorAtom(small);
    // With its terminating null this text fills a page exactly, the largest case that still fits;
    // the next one needs more than two pages.
    const std::string exact(Dictionary::kPageSize - 1, 'p');
    const std::string longer(Dictionary::kPageSize * 2 + 17, 'q');
    const char* const exactAtom = GetQorAtom(exact);
    const char* const longerAtom = GetQorAtom(longer);
    const char* const after = GetQorAtom("after the long texts");
    EXPECT_EQ(exactAtom, exact);
    EXPECT_EQ(longerAtom, longer);
    EXPECT_EQ(GetQorAtom(longer), longerAtom);
    // A short text stored before the long ones must keep its address, and one added after them
    // must still be stored correctly.
    EXPECT_EQ(GetQorAtom(small), before);
    EXPECT_STREQ(after, "after the long texts");
    // The terminator must sit right behind the last character.
    EXPECT_EQ(std::strlen(longerAtom), longer.size());
}

TEST(Dictionary, ThreadsLookingUpTheSameNewTextsGetTheSameAtoms)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 2000; ++i) {
        texts.push_back("threaded " + std::to_string(i));
    }
    std::vector<std::future<std::vector<const char*>>> lookups;
    for (int t = 0; t < 6; ++t) {
        // The async policy forces separate threads; without it the work could be deferred and run
        // one after another in get(). The texts are captured by reference, which holds because
        // they are not changed and each result is fetched before the test ends.
        lookups.push_back(std::async(std::launch::async, [&texts] { return AtomsOf(texts); }));
    }
    std::vector<std::vector<const char*>> results;
    for (auto& lookup : lookups) {
        results.push_back(lookup.get());
    }
    for (const auto& result : results) {
        // Had two threads both added the same new text, their atoms would differ here.
        EXPECT_EQ(result, results.front());
    }
    EXPECT_EQ(AtomsOf(texts), results.front());
}

TEST(DictionaryConvert, AtomsMadeInsideTheLibraryAreTheClientsAtoms)
{
    std::vector<const char*> atoms;
    Convert(atoms, std::string("library.made"), '.');
    // Convert creates the atoms on its side and GetQorAtom looks them up from here; equal pointers
    // mean both use one dictionary.
    EXPECT_EQ(atoms, (std::vector<const char*>{GetQorAtom("library"), GetQorAtom("made")}));
}

TEST(DictionaryConvert, SplitsWithOrWithoutTheLeadingSeparator)
{
    const std::vector<const char*> letters = AtomsOf({"a", "b", "c", "d", "e", "f", "g"});
    EXPECT_EQ(Split("a.b.c.d.e.f.g"), letters);
    EXPECT_EQ(Split(".a.b.c.d.e.f.g"), letters);
    // One separator at either end adds no empty atom.
    EXPECT_EQ(Split(".a.b."), AtomsOf({"a", "b"}));
    EXPECT_EQ(Split("a"), AtomsOf({"a"}));
}

TEST(DictionaryConvert, EmptyTextsAndTheSeparatorAloneGiveNoAtoms)
{
    EXPECT_TRUE(Split("").empty());
    EXPECT_TRUE(Split(".").empty());
    // A null text is accepted like an empty one, and the old contents are still cleared.
    EXPECT_TRUE(Split(nullptr).empty());
}

TEST(DictionaryConvert, TwoSeparatorsInARowAreReportedAndGiveTheEmptyAtom)
{
    // Has to exist before the call, so that the report made during Split is caught.
    const TestSupport::DebugCapture capture;
    EXPECT_EQ(Split("a..b"), AtomsOf({"a", "", "b"}));
    // This is the text of the asserted condition, so rewording that condition in Convert means
    // changing it here too.
    EXPECT_TRUE(capture.ReportedAssertion("(i == 0) || (str2[i - 1] != sep)")) << capture.Text();
}

TEST(DictionaryConvert, JoinsEachAtomAfterTheSeparator)
{
    const std::vector<const char*> letters = AtomsOf({"a", "b", "c", "d", "e", "f", "g"});
    std::string text = "left over";
    Convert(text, letters, '.');
    EXPECT_EQ(text, ".a.b.c.d.e.f.g");
    // The previous result is replaced, not extended, and the separator comes before each atom, the
    // first included.
    Convert(text, letters, '/');
    EXPECT_EQ(text, "/a/b/c/d/e/f/g");
    // With no atoms the text is emptied rather than left as it was.
    Convert(text, std::vector<const char*>(), '.');
    EXPECT_EQ(text, "");
}

} // namespace
