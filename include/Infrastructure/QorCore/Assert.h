// Assert.h - soft assertions: a failed check is reported on the debugger output and execution goes on.
#pragma once

#include "Infrastructure/QorCore/CodeContext.h"

#include <string>

namespace Qor {
namespace Core {

// Sends "file(line): Failed Assertion(expression)\n" to the debugger output (line 0 when unknown)
// and returns false. Never throws.
QORCORE_API bool AssertFailed(const std::string& expression, const CodeContext& context);
// The same, and then, unless the library unloads, hands the failure to the log manager as a raised
// error (logged, but neither broadcast, counted nor thrown). Never throws.
QORCORE_API bool LogAssertFailed(const std::string& expression, const CodeContext& context);

} // namespace Core
} // namespace Qor

// Checks `condition`; when it does not hold, reports its source text through AssertFailed.
#define QOR_ASSERT(condition)                                                                       \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            ::Qor::Core::AssertFailed(#condition, QOR_CODE_CONTEXT());                             \
        }                                                                                          \
    } while (false)
