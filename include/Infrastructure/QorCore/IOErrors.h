// IOErrors.h - the errors and warnings raised by the binary streams.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Types.h"
#include "Infrastructure/QorCore/Warning.h"

#include <string>

namespace Qor {
namespace Core {

// Errors: IOError subclasses of the error-class pattern, thrown by the stream that raised them.
QOR_ERROR_CLASS(XIOFileNotOpen, IOError, AlertInfo::eERROR, "Attempted to perform an operation on an unopened file");
QOR_ERROR_CLASS(XIOReadOnlyFile, IOError, AlertInfo::eERROR, "Write operation attempted on file opened for read only");
QOR_ERROR_CLASS(XIOWriteOnlyFile, IOError, AlertInfo::eERROR,
                "Read operation attempted on file opened without read permission");
// (int64 position, int64 file size)
QOR_ERROR_CLASS(XIOBadFilePosition, IOError, AlertInfo::eERROR, "Invalid file position of %1% for file of size %2%");
// (system call, operation)
QOR_ERROR_CLASS(XIOSystemCallFailure, IOError, AlertInfo::eERROR, "System call to %1% failed, unable to complete %2%");
// (uint64 bytes read, uint64 bytes requested)
QOR_ERROR_CLASS(XIOEndOfStream, IOError, AlertInfo::eERROR,
                "Hit end-of-stream after reading %1% bytes of a %2% byte read");
QOR_ERROR_CLASS(XIOExceededOutputLimit, IOError, AlertInfo::eERROR,
                "Attempted write operation exceeded the allowed number of output bytes");
// (operation, information)
QOR_ERROR_CLASS(IOTimeout, IOError, AlertInfo::eERROR, "Timeout occurred during %1%.  Info: %2%");
QOR_ERROR_CLASS(IOWriteToClosedPipe, IOError, AlertInfo::eERROR, "Attempted to write to a closed BinaryPipe");

// Warnings. (uint64 bytes requested, uint64 bytes read, message)
QOR_WARNING_CLASS(IOErrorDuringRead, "Read of %1% bytes ended after %2% bytes read due to error:\n%3%");
// (message)
QOR_WARNING_CLASS(IOErrorDuringFlush, "Flush raised the following i/o error:\n%1%");
// (uint64 bytes)
QOR_WARNING_CLASS(IOPendingWriteToPipeAborted, "Pending write of %1% bytes aborted due to pipe being closed");

} // namespace Core
} // namespace Qor
