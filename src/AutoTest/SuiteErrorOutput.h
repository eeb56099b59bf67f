// SuiteErrorOutput.h - where the readers-writer suite's standard-error lines go.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace Qor {
namespace Core {

// Receives each line without its line end. Called from the suite's threads one at a time (the
// trace lines under the traced mutex's internal lock, the others while no worker runs).
typedef void (*SuiteErrorSink)(const char* line);

// Installs (or with null removes) the sink that receives every line the readers-writer suite
// writes instead of standard error: its trace, its introduction and its statistics.
QORCORE_INTERNAL void SetSuiteErrorSink(SuiteErrorSink sink) noexcept;

// Hands the line to the sink, or writes it and a line end to standard error when none is set.
QORCORE_INTERNAL void WriteSuiteErrorLine(const std::string& line);

} // namespace Core
} // namespace Qor
