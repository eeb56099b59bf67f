// TerminateHandler.cpp - the terminate handler: ends the process through the library's exit.
#include "ErrorHandling/TerminateHandler.h"

#include "Infrastructure/QorCore/Library.h"

namespace Qor {
namespace Core {

void QorTerminateHandler() { Exit(-1); }

} // namespace Core
} // namespace Qor
