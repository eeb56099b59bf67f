// CurrentErrors.h - the last error raised on each thread.
#pragma once

#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Mutex.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <cstdint>
#include <unordered_map>

namespace Qor {
namespace Core {

// The last error raised on each thread (the global "CurrentErrors"), kept as unraised copies.
class QORCORE_API CurrentErrors {
public:
    CurrentErrors();
    ~CurrentErrors();
    CurrentErrors(const CurrentErrors&) = delete;
    CurrentErrors& operator=(const CurrentErrors&) = delete;

    // The registered object, or null; a call made on it after its removal began does nothing (Get
    // gives false).
    static CurrentErrors* Instance();

    // Keeps an unraised copy of `error` as the calling thread's current error; nothing while the
    // library unloads.
    void Set(const Error& error) QOR_EXCLUDES(m_mutex);
    // Copies (unraised) into `out` the calling thread's current error, else the first one the map
    // yields; false, `out` unchanged, when there is none or the library unloads.
    bool Get(Error& out) const QOR_EXCLUDES(m_mutex);

private:
    std::unordered_map<std::uint32_t, Error> m_errors QOR_GUARDED_BY(m_mutex);
    mutable Mutex m_mutex;
};

} // namespace Core
} // namespace Qor
