// PathNameValidTests.cpp - which texts IsValid accepts under the Windows rules.
#include "Infrastructure/QorCore/PathName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using Qor::Core::PathName;

namespace {

bool Valid(const std::string& text) { return PathName(text, PathName::NT).IsValid(); }

TEST(PathNameValid, AcceptedTexts)
{
    // Both separators are accepted, as are a bare drive, leading dot components and a name with
    // nothing before its dot, such as "/.txt".
    for (const char* text : {"dir\\my file (1).txt", "C:", "C:\\dir\\", "\\\\Computer\\path", "D:/path", "..\\path",
                             ".\\path", "spaces bare.file", "X:\\path\\with 2 spaces", "_Test.txt.txt", "/.txt",
                             "\\Test.txt", "a:", "~!#%&()@`'^$.-"}) {
        EXPECT_TRUE(Valid(text)) << text;
    }
}

TEST(PathNameValid, RefusedTexts)
{
    // Besides forbidden characters, the list has an empty text, an empty component ("C:\\\\dir"),
    // a drive of two letters and a colon after the drive part.
    for (const char* text : {"", "C:\\di<r\\f", "C:\\\\dir", "CC:\\dir", "C:\\a:b", "a+b.txt", "\".txt", "*.txt", "|.txt",
                             "?.txt", ">.txt", ":.txt", ";.txt", "a,b", "a=b", "a[b]", "a{b}", "dir\\a:b",
                             "\\\\ser<ver\\share"}) {
        EXPECT_FALSE(Valid(text)) << text;
    }
}

TEST(PathNameValid, ComponentLengthLimits)
{
    EXPECT_TRUE(Valid(std::string(256, 'n')));
    EXPECT_FALSE(Valid(std::string(257, 'n')));
    EXPECT_TRUE(Valid("dir\\" + std::string(256, 'n') + "\\f"));
    EXPECT_FALSE(Valid("dir\\" + std::string(257, 'n') + "\\f"));
    // With a dot: the last dot at most at index 256, the length within 260.
    EXPECT_TRUE(Valid(std::string(256, 'n') + ".ext"));
    // The dot sits at index 257, one too far, although the whole name has only 259 characters.
    EXPECT_FALSE(Valid(std::string(257, 'n') + ".e"));
    EXPECT_TRUE(Valid("n." + std::string(257, 'e')));
    // This name has 2 + 258 = 260 characters, as many as the accepted 256 + 4 above, so the total
    // alone does not decide: an extension of 257 passes and one of 258 does not.
    EXPECT_FALSE(Valid("n." + std::string(258, 'e')));
    // The dot at index 200 is within its limit, but 200 + 1 + 60 = 261 characters are too many.
    EXPECT_FALSE(Valid(std::string(200, 'n') + "." + std::string(60, 'e')));
}

TEST(PathNameValid, ChecksOnTwoThreadsKeepTheirOwnState)
{
    // The two texts differ in validity, so state shared between concurrent checks could give one
    // thread the other's answer.
    const PathName good("a\\b\\c.txt", PathName::NT);
    const PathName bad("a\\b\\c+d.txt", PathName::NT);
    std::atomic<int> wrong{0};
    auto run = [&wrong](const PathName& path, bool expected) {
        for (int i = 0; i < 20000; ++i) {
            // The comparison is evaluated before the addition, so each wrong answer adds one. Both
            // threads add to the same counter, which is why it is atomic.
            wrong += path.IsValid() != expected;
        }
    };
    // std::thread copies its arguments, so std::cref is needed for the thread to check this very
    // object.
    std::thread first(run, std::cref(good), true);
    std::thread second(run, std::cref(bad), false);
    first.join();
    second.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(PathNameValid, UnixLimitsAreShorter)
{
    // The leading slash is not part of the component: 31 characters after it pass, 32 do not.
    EXPECT_TRUE(PathName("/" + std::string(31, 'n'), PathName::UNIX).IsValid());
    EXPECT_FALSE(PathName("/" + std::string(32, 'n'), PathName::UNIX).IsValid());
}

} // namespace
