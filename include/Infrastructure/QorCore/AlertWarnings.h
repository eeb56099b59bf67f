// AlertWarnings.h - the warnings that the error machinery itself raises.
#pragma once

#include "Infrastructure/QorCore/Warning.h"

namespace Qor {
namespace Core {

// An error of a class without its own Throw was thrown as a plain Error.
QOR_WARNING_CLASS(ErrorSlicedOnThrow, "%1% sliced to Qor::Core::Error in Error base class Throw() method");
// An error escaped an alert broadcast.
QOR_WARNING_CLASS(ErrorDuringAlertNotification, "Error occurred during an alert notification:\n%1%");
QOR_WARNING_CLASS(InvalidFatalErrorPath, "Attempted to set an invalid fatal error base path of:\n%1%");
QOR_WARNING_CLASS(CreateFatalErrorPathFailed, "Failed to create fatal error directory named:\n%1%");
QOR_WARNING_CLASS(FallbackFatalErrorPath, "Storing fatal error information in fallback path of\n%1%");
QOR_WARNING_CLASS(OpenXMLErrorReportFailed, "Failed to open file to generate the XML error report named:\n%1%");

} // namespace Core
} // namespace Qor
