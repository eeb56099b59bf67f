// CheckErrors.cpp - raising and catching an error of the library.
#include "SelfTest.h"

#include "Infrastructure/QorCore/Error.h"

QOR_SELFTEST_CHECK(CheckRaisedInvalidParameter, "Raised and caught InvalidParameter", 100)
{
    using Qor::Core::InvalidParameter;
    try {
        // The value goes in as the integer 8 and is read back below as the text "8", so the
        // conversion is tested along with the storage.
        InvalidParameter("units", 8).RaiseError(QOR_CODE_CONTEXT(), "Qor.SelfTest", false);
    } catch (const InvalidParameter& e) {
        bool ok = SelfTest::Expect(out, e.GetData(InvalidParameter::sNAME) == "units", "ParamName is \"units\"");
        ok &= SelfTest::Expect(out, e.GetData(InvalidParameter::sVALUE) == "8", "ParamValue is \"8\"");
        ok &= SelfTest::Expect(out, std::string(e.what()) == "Invalid Parameter: units = 8",
                               "Message is \"Invalid Parameter: units = 8\"");
        ok &= SelfTest::Expect(out, e.GetData("LogName") == "Qor.SelfTest", "LogName is the raiser's");
        return ok;
    }
    // Reached only when the raise returns normally. An exception of another type leaves the check
    // and is reported by RunOne in Checks.cpp.
    return SelfTest::Expect(out, false, "the raise threw InvalidParameter");
}
