// Assert.cpp - failed assertions reported on the debugger output.
#include "Infrastructure/QorCore/Assert.h"

#include "Infrastructure/QorCore/Error.h"
#include "Platform/DebugOutput.h"

#include <cstdlib>

namespace Qor {
namespace Core {

bool AssertFailed(const std::string& expression, const CodeContext& context)
{
    try {
        const AssertionFailure failure(expression);
        std::ostringstream text;
        text << context.Get(CodeContext::sFILE) << "(" << std::atoi(context.Get(CodeContext::sLINE).c_str())
             << "): Failed Assertion(" << failure.GetData(AlertInfo::sMESSAGE) << ")" << std::endl;
        Platform::OutputDebugString(text.str());
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        // An assertion never throws.
    }
    return false;
}

} // namespace Core
} // namespace Qor
