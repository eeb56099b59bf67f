// ExpectRaised.cpp - describes the exception being handled for the failure messages of ExpectRaised.
#include "TestSupport/ExpectRaised.h"

#include "Infrastructure/QorCore/Error.h"

#include <exception>

namespace TestSupport {

std::string DescribeCurrentException()
{
    try {
        throw;
    } catch (const Qor::Core::Error& error) {
        return "an error of the classes \"" + error.GetData(Qor::Core::Error::sINHERITANCE) + "\": " + error.what();
    } catch (const std::exception& other) {
        return std::string("a ") + typeid(other).name() + ": " + other.what();
    } catch (...) {
        Qor::Platform::RethrowIfCancellation();
        return "an exception of an unknown class";
    }
}

} // namespace TestSupport
