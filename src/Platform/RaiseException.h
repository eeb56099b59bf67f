// RaiseException.h - raising a structured exception on the calling thread without a machine fault.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Platform/ExceptionTypes.h"

#include <cstdint>

namespace Qor {
namespace Platform {

// What RaiseException throws when no translator turns the exception into an error: the platform's
// own exception object. It derives from neither std::exception nor a library error, so only a
// handler for every exception takes it, as a structured exception that nobody translates.
class QORCORE_INTERNAL StructuredException {
public:
    explicit StructuredException(const EXCEPTION_RECORD& record) : m_record(record) {}

    const EXCEPTION_RECORD& GetRecord() const { return m_record; }

private:
    EXCEPTION_RECORD m_record;
};

// Raises the structured exception `code` as a fault would deliver it: the record holds the code,
// the flags, the address of the raise and the first `count` arguments (at most 15; none when
// `arguments` is null); the context holds the registers at the raise. When the calling thread has
// a translator, it is called with them (the library's translator throws the error of the code, as
// after a real fault); when it has none, or the translator returns, StructuredException is thrown.
[[noreturn]] QORCORE_INTERNAL void RaiseException(DWORD code, DWORD flags, DWORD count, const std::uintptr_t* arguments);

} // namespace Platform
} // namespace Qor
