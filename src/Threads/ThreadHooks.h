// ThreadHooks.h - where the thread code reaches the services above it (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>

namespace Qor {
namespace Core {

class Error;

// Writes a line at log severity 2 (Error) through the logger of the path.
typedef void (*ThreadLogWriter)(const std::string& loggerPath, const std::string& text);
// Hands an error to the log as a raised error ("Error Raised").
typedef void (*ThreadErrorReporter)(Error& error);
// The process's name for reports; empty when there is none.
typedef void (*ProcessNameSource)(std::string& name);

// The log manager installs these once; until then threads record failures without logging them
// and queue reports carry no process name.
QORCORE_INTERNAL void InstallThreadLog(ThreadLogWriter writer, ThreadErrorReporter reporter);
QORCORE_INTERNAL void InstallProcessNameSource(ProcessNameSource source);

void WriteThreadLog(const std::string& loggerPath, const std::string& text);
void ReportThreadError(Error& error);
std::string ProcessNameForReports();

} // namespace Core
} // namespace Qor
