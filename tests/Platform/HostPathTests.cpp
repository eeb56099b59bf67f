// HostPathTests.cpp - the mapping of path texts to host paths and the lexical absolute path.
#include "Platform/HostPath.h"

#include <gtest/gtest.h>

using Qor::Platform::EPathSyntax;
using Qor::Platform::ToHostPath;

namespace {

TEST(HostPath, WindowsFormTexts)
{
    // A letter with a colon, or two leading backslashes, leaves no host form. In "1:x" and ":x" no
    // letter precedes the colon, and in "dir\\a:b" the colon comes later, so these are ordinary
    // names. Otherwise each backslash becomes a slash and nothing is normalized: "/w/b\\." keeps
    // its final dot.
    const struct {
        const char* text;
        const char* host; // null: no host form
    } cases[] = {
        {"", nullptr},           {"C:\\x", nullptr},       {"c:", nullptr},       {"z:rel", nullptr},
        {"\\\\srv\\s", nullptr}, {"\\\\", nullptr},         {"a\\b/c", "a/b/c"},   {"\\x", "/x"},
        {"/w/b\\.", "/w/b/."},   {"dir\\a:b", "dir/a:b"},  {"1:x", "1:x"},        {":x", ":x"},
        {"\\", "/"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> host = ToHostPath(c.text, EPathSyntax::eNT);
        if (c.host == nullptr) {
            EXPECT_FALSE(host.has_value()) << c.text;
        } else {
            EXPECT_EQ(host.value_or("<none>"), c.host) << c.text;
        }
    }
}

TEST(HostPath, UnixTextsAreUnchanged)
{
    // The empty text has a host form here, unlike under the NT syntax.
    for (const char* text : {"", "C:\\x", "\\\\srv", "a\\b"}) {
        EXPECT_EQ(ToHostPath(text, EPathSyntax::eUNIX).value_or("<none>"), text);
    }
}

TEST(HostPath, TextsWithANulHaveNoHostForm)
{
    const std::string nul(1, '\0');
    // The texts are built from std::string pieces because a literal would end at its first NUL. A
    // C call would likewise take "/dir/victim" for the second one and reach a different file.
    for (const std::string& text : {nul, "/dir/victim" + nul + ".tmp", "a\\b" + nul, nul + "/x"}) {
        EXPECT_FALSE(ToHostPath(text, EPathSyntax::eNT).has_value()) << text.size();
        EXPECT_FALSE(ToHostPath(text, EPathSyntax::eUNIX).has_value()) << text.size();
    }
}

TEST(HostPath, AbsoluteOfRootedTexts)
{
    // Going up from the root stays there, so "/a/b/../../.." gives "/". A trailing slash is kept,
    // but a trailing dot component vanishes with the slash before it. Three dots are a normal
    // name.
    const struct {
        const char* text;
        const char* absolute;
    } cases[] = {
        {"/", "/"},       {"//a//b//", "/a/b/"}, {"/a/./b/.", "/a/b"}, {"/a/b/../../..", "/"},
        {"/a/../b/", "/b/"}, {"/.", "/"},           {"/a/..", "/"},      {"/a/.../b", "/a/.../b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Qor::Platform::AbsoluteHostPath(c.text).value_or("<none>"), c.absolute) << c.text;
    }
}

} // namespace
