// ReadersWriterProbe.h - what a ReadersWriterMutex shows of its waiters to the library's own tests.
#pragma once

#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "Threads/ReadersWriterFastPath.h"

namespace Qor {
namespace Core {

// The numbers of threads waiting for a read and for the write lock of `mutex` at this moment.
QORCORE_INTERNAL ReadersWriterWaiting WaitingThreads(const ReadersWriterMutex& mutex);

} // namespace Core
} // namespace Qor
