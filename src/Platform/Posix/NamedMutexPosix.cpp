// NamedMutexPosix.cpp - the named mutex as a robust, process-shared, recursive pthread mutex in a POSIX
// shared-memory object, with a creation handshake and mappings kept for the life of the process.
#include "Platform/NamedMutex.h"

#include "Platform/CancellationDisabled.h"
#include "Platform/LoadOrder.h"
#include "Platform/Posix/NamedMutexSegment.h"
#include "Platform/StdMutex.h"
#include "Platform/ThreadId.h"
#include "Platform/WaitDeadline.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace Qor {
namespace Platform {

namespace {

constexpr std::size_t kSegmentSize = sizeof(NamedMutexSegment);
// How long an opener waits for another process to finish setting the mutex up.
constexpr std::chrono::seconds kHandshakeLimit{1};
// The longest single timed lock call of a bounded wait.
constexpr std::chrono::milliseconds kWaitSlice{100};

// The mappings made by this process, one per shared-memory name. The mappings are never unmapped:
// the system's robust list of an owner thread points into them. The index is a LOCKS-tier object,
// so it outlives the unload handler and goes with the library.
struct MappingCache {
    StdMutex lock;
    std::map<std::string, NamedMutexSegment*> mappings QOR_GUARDED_BY(lock);
};

MappingCache g_cache QOR_INIT(LOCKS);

MappingCache& Cache() { return g_cache; }

bool ProcessIsGone(std::uint32_t pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

int InitialiseMutex(NamedMutexSegment& segment)
{
    pthread_mutexattr_t attributes;
    int status = ::pthread_mutexattr_init(&attributes);
    if (status != 0) {
        return status;
    }
    status = ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    if (status == 0) {
        status = ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    }
    if (status == 0) {
        status = ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    }
    if (status == 0) {
        status = ::pthread_mutex_init(&segment.mutex, &attributes);
    }
    ::pthread_mutexattr_destroy(&attributes);
    return status;
}

// Sets the mutex up once the state word is this process's; publishes kReady, or kNew again on failure.
int Initialise(NamedMutexSegment& segment)
{
    segment.magic = NamedMutexSegment::kMagic;
    segment.version = NamedMutexSegment::kVersion;
    segment.size = static_cast<std::uint32_t>(kSegmentSize);
    const int status = InitialiseMutex(segment);
    segment.state.store(status == 0 ? NamedMutexSegment::kReady : NamedMutexSegment::kNew, std::memory_order_release);
    return status;
}

bool Matches(const NamedMutexSegment& segment)
{
    return segment.magic == NamedMutexSegment::kMagic && segment.version == NamedMutexSegment::kVersion &&
           segment.size == kSegmentSize;
}

// Waits until the mutex is ready, setting it up when it is new or its initialiser died half-way.
int Handshake(NamedMutexSegment& segment)
{
    const std::uint32_t self = static_cast<std::uint32_t>(::getpid());
    const auto limit = std::chrono::steady_clock::now() + kHandshakeLimit;
    for (;;) {
        std::uint64_t seen = segment.state.load(std::memory_order_acquire);
        if (seen == NamedMutexSegment::kReady) {
            return Matches(segment) ? 0 : EINVAL;
        }
        const bool free = seen == NamedMutexSegment::kNew ||
                          (NamedMutexSegment::IsInitialising(seen) &&
                           ProcessIsGone(NamedMutexSegment::InitialiserOf(seen)));
        if (free) {
            if (segment.state.compare_exchange_strong(seen, NamedMutexSegment::Initialising(self))) {
                return Initialise(segment);
            }
            continue;
        }
        if (!NamedMutexSegment::IsInitialising(seen)) {
            return EINVAL; // not a state this library writes
        }
        if (std::chrono::steady_clock::now() >= limit) {
            return ETIMEDOUT;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Creates the object exclusively, or opens the existing one; -1 with errno on failure.
int OpenObject(const std::string& name)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd >= 0) {
            if (::fchmod(fd, S_IRUSR | S_IWUSR) == 0) {
                return fd;
            }
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        if (errno != EEXIST) {
            return -1;
        }
        fd = ::shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd >= 0 || errno != ENOENT) {
            return fd; // ENOENT: removed in between, so create it again
        }
    }
    return -1;
}

// Checks the owner and size of the object, extending it when its creator has not yet done so.
int CheckObject(int fd)
{
    struct stat status;
    if (::fstat(fd, &status) != 0) {
        return errno;
    }
    if (status.st_uid != ::geteuid()) {
        return EACCES;
    }
    if (status.st_size < static_cast<off_t>(kSegmentSize) && ::ftruncate(fd, kSegmentSize) != 0) {
        return errno;
    }
    if (::fstat(fd, &status) != 0) {
        return errno;
    }
    return status.st_size == static_cast<off_t>(kSegmentSize) ? 0 : EINVAL;
}

int MapObject(int fd, NamedMutexSegment*& segment)
{
    int error = CheckObject(fd);
    if (error == 0) {
        void* address = ::mmap(nullptr, kSegmentSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (address == MAP_FAILED) {
            error = errno;
        } else {
            segment = static_cast<NamedMutexSegment*>(address);
            error = Handshake(*segment);
            if (error != 0) {
                ::munmap(address, kSegmentSize); // never used as a mutex, so nothing points into it
                segment = nullptr;
            }
        }
    }
    ::close(fd);
    return error;
}

// The mapping of `name` in this process, made on first use; null with the error otherwise.
NamedMutexSegment* Mapping(const std::string& name, int& error)
{
    MappingCache& cache = Cache();
    const StdLock guard(cache.lock);
    const auto found = cache.mappings.find(name);
    if (found != cache.mappings.end()) {
        return found->second;
    }
    const int fd = OpenObject(name);
    NamedMutexSegment* segment = nullptr;
    error = fd < 0 ? errno : MapObject(fd, segment);
    if (segment != nullptr) {
        cache.mappings.emplace(name, segment);
    }
    return segment;
}

timespec RealtimeIn(std::chrono::steady_clock::duration span)
{
    timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long nanoseconds =
        now.tv_nsec + std::chrono::duration_cast<std::chrono::nanoseconds>(span).count();
    timespec end;
    end.tv_sec = now.tv_sec + static_cast<time_t>(nanoseconds / 1000000000LL);
    end.tv_nsec = static_cast<long>(nanoseconds % 1000000000LL);
    return end;
}

// pthread_mutex_timedlock in slices against the monotonic deadline, so that a jump of the wall
// clock neither shortens nor stretches the wait.
int TimedLock(pthread_mutex_t* mutex, std::uint32_t milliseconds)
{
    const WaitDeadline deadline(milliseconds);
    for (;;) {
        const auto span = deadline.NextWake(kWaitSlice) - WaitDeadline::Clock::now();
        const timespec end = RealtimeIn(span.count() > 0 ? span : WaitDeadline::Clock::duration::zero());
        const int status = ::pthread_mutex_timedlock(mutex, &end);
        if (status != ETIMEDOUT || deadline.Expired()) {
            return status;
        }
    }
}

int LockStatus(pthread_mutex_t* mutex, std::uint32_t milliseconds)
{
    if (milliseconds == 0) {
        return ::pthread_mutex_trylock(mutex);
    }
    if (milliseconds == INFINITE) {
        return ::pthread_mutex_lock(mutex);
    }
    return TimedLock(mutex, milliseconds);
}

} // namespace

NamedMutex::NamedMutex(const std::string& kernelObjectName) : m_segment(nullptr), m_error(0)
{
    const CancellationDisabled noCancellation; // the handshake must not stop half-way
    const std::string name = SharedMemoryName(kernelObjectName);
    if (name.size() - 1 > NAME_MAX) {
        m_error = ENAMETOOLONG;
    } else {
        m_segment = Mapping(name, m_error);
    }
    if (m_segment == nullptr) {
        errno = m_error;
    }
}

WaitOutcome NamedMutex::Wait(std::uint32_t milliseconds)
{
    if (m_segment == nullptr) {
        return WaitFailed(m_error != 0 ? m_error : EBADF);
    }
    pthread_mutex_t* const mutex = &m_segment->mutex;
    const int status = LockStatus(mutex, milliseconds);
    switch (status) {
    case 0:
        return WaitOutcome{WAIT_OBJECT_0, 0};
    case EOWNERDEAD: {
        const int repaired = ::pthread_mutex_consistent(mutex);
        return repaired == 0 ? WaitOutcome{WAIT_ABANDONED, 0} : WaitFailed(repaired);
    }
    case EBUSY:
    case ETIMEDOUT:
        return WaitOutcome{WAIT_TIMEOUT, 0};
    default:
        return WaitFailed(status); // ENOTRECOVERABLE among them
    }
}

bool NamedMutex::Release()
{
    if (m_segment == nullptr) {
        errno = EBADF;
        return false;
    }
    // Only the owner unlocks: glibc records the owner's thread id in the mutex, and an unlock by
    // another thread, refused anyway, would count as a misuse of the lock for ThreadSanitizer.
    if (__atomic_load_n(&m_segment->mutex.__data.__owner, __ATOMIC_RELAXED) != static_cast<int>(CurrentThreadId())) {
        errno = EPERM;
        return false;
    }
    const int status = ::pthread_mutex_unlock(&m_segment->mutex);
    if (status != 0) {
        errno = status;
        return false;
    }
    return true;
}

bool NamedMutex::Remove(const std::string& kernelObjectName)
{
    return ::shm_unlink(SharedMemoryName(kernelObjectName).c_str()) == 0;
}

} // namespace Platform
} // namespace Qor
