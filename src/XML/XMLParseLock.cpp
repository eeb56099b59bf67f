// XMLParseLock.cpp - the process-wide mutex that serialises every XML parse.
#include "XML/XMLParseHandler.h"

#include "Platform/LoadOrder.h"
#include "Threads/UnboundedWait.h"

#include <boost/make_shared.hpp>

namespace Qor {
namespace Core {

namespace {

// A LOCKS-tier object: it outlives the unload handler, whose log writes may still format markup,
// and is destroyed with the library.
Mutex g_parseMutex QOR_INIT(LOCKS);

} // namespace

IMutex& XMLParseMutex() { return g_parseMutex; }

boost::shared_ptr<Lock> XMLParseLock() { return boost::make_shared<Lock>(XMLParseMutex(), UnboundedWait()); }

} // namespace Core
} // namespace Qor
