// AlertOutput.cpp - alerts on standard error, as pretty-printed XML.
#include "ErrorHandling/AlertOutput.h"

#include "Infrastructure/QorCore/XMLWriter.h"
#include "Platform/CancellationDisabled.h"

#include <iostream>

namespace Qor {
namespace Core {

// The writes are cancellation points: cancellation waits until the alert is written, so that no
// cancellation is swallowed by these last-resort handlers.

void WriteAlertToStandardError(const AlertInfo& alert, const std::string& circumstance) noexcept
{
    const Platform::CancellationDisabled noCancellation;
    try {
        XMLWriter writer;
        alert.ToXML(writer, std::cerr, circumstance);
    } catch (...) {
        // Standard error is the last resort; nothing is left to report to.
    }
}

void WriteAlertDocumentToStandardError(const AlertInfo& alert, const std::string& circumstance) noexcept
{
    const Platform::CancellationDisabled noCancellation;
    try {
        XMLWriter writer;
        std::cerr << writer.StartDocA("1.0", "UTF-8", false, true);
        alert.ToXML(writer, std::cerr, circumstance);
        std::cerr << writer.EndDoc();
        std::cerr.flush();
    } catch (...) {
        // Standard error is the last resort; nothing is left to report to.
    }
}

} // namespace Core
} // namespace Qor
