// AlertOutput.cpp - alerts on standard error: the circumstance and the message on one line.
#include "ErrorHandling/AlertOutput.h"

#include <iostream>

namespace Qor {
namespace Core {

void WriteAlertToStandardError(const AlertInfo& alert, const std::string& circumstance) noexcept
{
    try {
        std::cerr << circumstance << ": " << alert.GetData(AlertInfo::sMESSAGE) << std::endl;
    } catch (...) {
        // Standard error is the last resort; nothing is left to report to.
    }
}

} // namespace Core
} // namespace Qor
