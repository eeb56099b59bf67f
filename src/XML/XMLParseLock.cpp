// XMLParseLock.cpp - the process-wide mutex that serialises every XML parse.
#include "XML/XMLParseHandler.h"

#include "Threads/UnboundedWait.h"

#include <boost/make_shared.hpp>

namespace Qor {
namespace Core {

IMutex& XMLParseMutex()
{
    // Leaked: a function-local static would be destroyed before the unload handler runs, and log
    // writes during exit may still format markup.
    static Mutex& mutex = *new Mutex;
    return mutex;
}

boost::shared_ptr<Lock> XMLParseLock() { return boost::make_shared<Lock>(XMLParseMutex(), UnboundedWait()); }

} // namespace Core
} // namespace Qor
