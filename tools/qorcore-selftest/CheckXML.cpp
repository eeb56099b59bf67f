// CheckXML.cpp - self-test of the XML writer's escaping (the "XML Tests" suite writes and re-indents documents).
#include "SelfTest.h"

#include "Infrastructure/QorCore/XMLWriter.h"

using namespace Qor::Core;

QOR_SELFTEST_CHECK(CheckXML, "XML writer", 410)
{
    return SelfTest::Expect(out, XMLEscape("<>&'\"&amp;") == "&lt;&gt;&amp;&apos;&quot;&amp;amp;",
                            "XMLEscape replaces the five characters exactly once");
}
