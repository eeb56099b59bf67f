// AlertOutput.h - alerts written to standard error while the library cannot broadcast them.
#pragma once

#include "Infrastructure/QorCore/AlertInfo.h"

#include <string>

namespace Qor {
namespace Core {

// Writes `alert` with its `circumstance` to standard error. Never throws.
void WriteAlertToStandardError(const AlertInfo& alert, const std::string& circumstance) noexcept;
// Writes `alert` as a whole XML document (declaration, element, end) to standard error and flushes
// it. Never throws.
void WriteAlertDocumentToStandardError(const AlertInfo& alert, const std::string& circumstance) noexcept;

} // namespace Core
} // namespace Qor
