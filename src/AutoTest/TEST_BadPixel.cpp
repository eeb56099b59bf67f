// TEST_BadPixel.cpp - the bad-pixel self-test suite.
// clang-format off: the failure texts are the checks' own texts.
#include "AutoTest/TEST_BadPixel.h"

#include "Infrastructure/QorCore/BadPixel.h"
#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"

using Qor::Core::BadPixel;
using Qor::Core::NoBadPixelValue;

// Checks the bad-pixel template from both sides: types that have a value must give it without an
// exception, and int must raise one. The constructor registers both methods with the suite, which
// later calls them through its own non-owning pointer.
TEST_BadPixel::TEST_BadPixel() : TestSuite("BadPixel Tests")
{
    typedef Qor::Core::TestMethod<TEST_BadPixel> Method;
    // The tests belong to this suite, so the pointer back to it must not delete it; an owning one
    // would destroy the suite a second time.
    const boost::shared_ptr<TEST_BadPixel> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("Valid Bad Pixel Types Test", &TEST_BadPixel::TestValidBadPixels, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Invalid Bad Pixel Type Test", &TEST_BadPixel::TestExceptions, self)));
}

void TEST_BadPixel::TestValidBadPixels()
{
    try {
        // The returned values are dropped, since only the absence of an exception counts. The
        // first type that throws skips the rest.
        BadPixel<char>::Value();
        BadPixel<unsigned char>::Value();
        BadPixel<short>::Value();
        BadPixel<long>::Value();
        BadPixel<float>::Value();
        BadPixel<double>::Value();
    } catch (const NoBadPixelValue&) {
        TEST_CHECK(false, "NoBadPixelValue error thrown for valid bad pixel type");
    }
}

void TEST_BadPixel::TestExceptions()
{
    try {
        BadPixel<int>::Value();
        // Not a NoBadPixelValue, so it leaves the handler below.
        TEST_CHECK(false, "XNoBadPixelValue exception thrown for invalid bad pixel type");
    } catch (const NoBadPixelValue&) {
        // The expected outcome.
    }
}
