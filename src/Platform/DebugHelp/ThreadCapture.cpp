// ThreadCapture.cpp - stops the other threads with a real-time signal to copy their registers and
// stacks. Between the stop and the release the capturing thread neither allocates nor locks, since
// a stopped thread may hold the allocator's locks; the handler uses atomics and futexes only.
#include "Platform/DebugHelp/ThreadCapture.h"
#include "Platform/StackBounds.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <linux/futex.h>
#include <memory>
#include <string>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace Qor {
namespace DebugHelp {

namespace {

constexpr int kMaxThreads = 512;
// Each stopped thread gets a fixed share of the pool of this size, since nothing can be allocated
// while threads are stopped.
constexpr std::size_t kStackLimit = 1u << 20;
// The x86-64 System V ABI lets a leaf function keep data in the 128 bytes below its stack pointer,
// so copies start that much lower.
constexpr std::uint64_t kRedZone = 128;
constexpr long kAnswerNanoseconds = 500 * 1000 * 1000;
constexpr long kLeaveNanoseconds = 1000 * 1000 * 1000;
constexpr Platform::DWORD kContextFlagsFull = 0x10000B;

// What a stopped thread leaves for the capturing one.
struct Slot {
    std::atomic<std::uint32_t> thread{0};
    // Set last, with release order: once the capturing thread reads 1 with acquire order, the
    // plain fields below are complete.
    std::atomic<std::uint32_t> answered{0};
    greg_t registers[NGREG];
    bool hasFloat;
    std::uint8_t floatSave[512];
};

// Static, because the handler can neither allocate nor be handed a pointer by the signal.
Slot g_slots[kMaxThreads];
std::atomic<int> g_slotCount{0};
// Numbers the captures. A stopped thread stays in the handler until g_released holds the number it
// read on entry.
std::atomic<int> g_generation{0};
std::atomic<int> g_released{0};
std::atomic<int> g_answers{0};
// Counts the threads inside the handler, so that StopAndCopy can wait for them to leave before it
// restores the previous action.
std::atomic<int> g_inside{0};
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free, "futex words");

int* Word(std::atomic<int>& value) { return reinterpret_cast<int*>(&value); }
// The kernel sleeps only if the word still equals `expected`, so a change between the caller's
// load and this call is not missed. Returns may be early; callers check the value again.
void FutexWait(std::atomic<int>& value, int expected, const timespec* timeout)
{
    ::syscall(SYS_futex, Word(value), FUTEX_WAIT_PRIVATE, expected, timeout, nullptr, 0);
}
void FutexWake(std::atomic<int>& value) { ::syscall(SYS_futex, Word(value), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0); }

// The order matters: first the registers, then the flag that publishes them, then the count that
// the capturing thread sleeps on.
void Answer(Slot& slot, const ucontext_t& context)
{
    std::memcpy(slot.registers, context.uc_mcontext.gregs, sizeof slot.registers);
    slot.hasFloat = context.uc_mcontext.fpregs != nullptr;
    if (slot.hasFloat) {
        std::memcpy(slot.floatSave, context.uc_mcontext.fpregs, sizeof slot.floatSave);
    }
    slot.answered.store(1, std::memory_order_release);
    g_answers.fetch_add(1);
    FutexWake(g_answers);
}

void StopHandler(int, siginfo_t*, void* raw)
{
    // The interrupted code may be about to read errno, which the system calls below can overwrite.
    const int savedErrno = errno;
    g_inside.fetch_add(1);
    const int generation = g_generation.load();
    const auto self = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    const int count = std::min(g_slotCount.load(), kMaxThreads);
    for (int i = 0; i < count; ++i) {
        Slot& slot = g_slots[i];
        // A thread that is not listed, or has already answered, leaves at once instead of waiting.
        if (slot.thread.load() == self && slot.answered.load() == 0) {
            Answer(slot, *static_cast<const ucontext_t*>(raw));
            // With generation 3 and g_released at 2 the thread sleeps until 3 is stored. One that
            // answers after the release finds 3 already there and does not sleep at all.
            for (int released = g_released.load(); released != generation; released = g_released.load()) {
                FutexWait(g_released, released, nullptr);
            }
            break;
        }
    }
    g_inside.fetch_sub(1);
    FutexWake(g_inside);
    errno = savedErrno;
}

// Allocates, so it has to run before any thread is stopped. If the directory cannot be opened the
// list is empty and the capture holds the calling thread only.
std::vector<std::uint32_t> ThreadIds()
{
    std::vector<std::uint32_t> ids;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            if (entry->d_name[0] != '.') {
                ids.push_back(static_cast<std::uint32_t>(std::stoul(entry->d_name)));
            }
        }
        ::closedir(tasks);
    }
    return ids;
}

// Uses the monotonic clock, so setting the system time cannot stretch or shorten a wait.
std::int64_t Nanoseconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Waits until `value` reaches `target` or `limit` nanoseconds have passed.
void AwaitCount(std::atomic<int>& value, int target, long limit, bool downwards)
{
    const std::int64_t deadline = Nanoseconds() + limit;
    for (int seen = value.load(); downwards ? seen > target : seen < target; seen = value.load()) {
        // Recomputed on every turn, because each answering thread wakes the waiter and a fresh
        // full timeout would let the total exceed `limit`.
        const std::int64_t left = deadline - Nanoseconds();
        if (left <= 0) {
            return;
        }
        const timespec timeout = {static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        FutexWait(value, seen, &timeout);
    }
}

// The kernel's register array is indexed by the REG_ constants, whose order differs from the
// context's fields, so each register is copied by name.
void FillContext(const Slot& slot, Platform::CONTEXT& context)
{
    const greg_t* r = slot.registers;
    context.ContextFlags = kContextFlagsFull;
    const auto at = [r](int index) { return static_cast<Platform::DWORD64>(r[index]); };
    context.Rax = at(REG_RAX), context.Rcx = at(REG_RCX), context.Rdx = at(REG_RDX), context.Rbx = at(REG_RBX);
    context.Rsp = at(REG_RSP), context.Rbp = at(REG_RBP), context.Rsi = at(REG_RSI), context.Rdi = at(REG_RDI);
    context.R8 = at(REG_R8), context.R9 = at(REG_R9), context.R10 = at(REG_R10), context.R11 = at(REG_R11);
    context.R12 = at(REG_R12), context.R13 = at(REG_R13), context.R14 = at(REG_R14), context.R15 = at(REG_R15);
    context.Rip = at(REG_RIP);
    context.EFlags = static_cast<Platform::DWORD>(r[REG_EFL]);
    if (slot.hasFloat) {
        std::memcpy(context.FltSave, slot.floatSave, sizeof context.FltSave);
        // MXCSR lies at byte 24 of the FXSAVE image.
        std::memcpy(&context.MxCsr, slot.floatSave + 24, sizeof context.MxCsr);
    }
}

// From below the stack pointer to the end of its mapping, at most `limit` bytes; returns the start.
std::uint64_t CopyStack(const std::vector<Mapping>& mappings, std::uint64_t sp, std::uint8_t* to, std::size_t limit,
                        std::size_t& size)
{
    size = 0;
    const Mapping* mapping = FindMapping(mappings, sp);
    if (mapping == nullptr) {
        return 0;
    }
    // Clamped twice: at zero, and at the mapping's start. With sp 0x1040 and a mapping from
    // 0x1000, sp - 128 would be 0xfc0, so the copy starts at 0x1000.
    const std::uint64_t start = std::max(mapping->start, sp - std::min(sp, kRedZone));
    // Copying runs upwards from the newest frames, so the limit cuts off the oldest ones.
    size = ReadMemory(start, to, std::min<std::uint64_t>(mapping->end - start, limit));
    return start;
}

// The calling thread's own stack, from its recorded bounds.
void CopyOwnStack(ThreadState& state)
{
    const Platform::StackBounds& bounds = Platform::CurrentStackBounds();
    const std::uint64_t sp = state.context.Rsp - std::min<std::uint64_t>(state.context.Rsp, kRedZone);
    // Fails when the context's stack pointer is not on the recorded stack, for example on an
    // alternate signal stack; the thread then keeps its registers but has no stack.
    if (bounds.high <= bounds.low || sp < bounds.low || sp >= bounds.high) {
        return;
    }
    state.stack.resize(bounds.high - sp);
    // Shrinks the buffer to the bytes that were actually read.
    state.stack.resize(ReadMemory(sp, state.stack.data(), state.stack.size()));
    state.stackStart = sp;
}

// Stops the threads of states[1..count], copies their registers and stacks into `pool` and
// releases them.
void StopAndCopy(std::vector<ThreadState>& states, int count, const std::vector<Mapping>& mappings, std::uint8_t* pool,
                 std::vector<std::size_t>& sizes)
{
    // Hides the slots from the handler while they are rewritten; the count is published again once
    // the slots and the new generation are in place.
    g_slotCount.store(0);
    for (int i = 0; i < count; ++i) {
        g_slots[i].thread.store(states[i + 1].id);
        g_slots[i].answered.store(0);
    }
    g_answers.store(0);
    const int generation = g_generation.fetch_add(1) + 1;
    g_slotCount.store(count);
    const int signal = SIGRTMAX - 3;
    struct sigaction action = {}, previous = {}, ignore = {};
    action.sa_sigaction = &StopHandler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    // Blocks the other signals during the handler, so no other handler runs on a stack that is
    // being copied.
    sigfillset(&action.sa_mask);
    ignore.sa_handler = SIG_IGN;
    // No signal has been sent yet, so the other threads simply stay listed by their ids.
    if (::sigaction(signal, &action, &previous) != 0) {
        return;
    }
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        // Counts only the signals that were accepted: a thread that ended since it was listed
        // makes tgkill fail and must not be waited for.
        sent += ::syscall(SYS_tgkill, ::getpid(), states[i + 1].id, signal) == 0 ? 1 : 0;
    }
    AwaitCount(g_answers, sent, kAnswerNanoseconds, false);
    for (int i = 0; i < count; ++i) {
        // The wait may have timed out, so each slot is checked by itself; a silent thread keeps
        // hasContext false and size 0.
        if (g_slots[i].answered.load(std::memory_order_acquire) != 0) {
            ThreadState& state = states[i + 1];
            FillContext(g_slots[i], state.context);
            state.hasContext = true;
            // Thread i owns the pool bytes from i * kStackLimit: i = 2 starts at 2 MiB.
            state.stackStart = CopyStack(mappings, state.context.Rsp, pool + i * kStackLimit, kStackLimit, sizes[i]);
        }
    }
    // Must be reached after every successful sigaction, since stopped threads wait for it without
    // a timeout.
    g_released.store(generation);
    FutexWake(g_released);
    // Signals still pending are dropped before the previous action comes back.
    ::sigaction(signal, &ignore, nullptr);
    AwaitCount(g_inside, 0, kLeaveNanoseconds, true);
    ::sigaction(signal, &previous, nullptr);
}

} // namespace

std::vector<ThreadState> CaptureThreads(const Platform::CONTEXT& context, const std::vector<Mapping>& mappings)
{
    const auto self = static_cast<std::uint32_t>(::syscall(SYS_gettid));
    std::vector<ThreadState> states(1);
    states[0].id = self;
    states[0].hasContext = true;
    states[0].context = context;
    // Done while the other threads still run, because it allocates.
    CopyOwnStack(states[0]);
    for (const std::uint32_t id : ThreadIds()) {
        if (id != self) {
            states.emplace_back().id = id;
        }
    }
    // With 600 other threads, 512 are stopped and the remaining 88 are listed by id only.
    const std::size_t stopped = std::min<std::size_t>(states.size() - 1, kMaxThreads);
    if (stopped == 0) {
        return states;
    }
    // Allocated before the stop and left uninitialised, so pages no stack is copied to are not
    // touched.
    const std::unique_ptr<std::uint8_t[]> pool(new std::uint8_t[stopped * kStackLimit]);
    std::vector<std::size_t> sizes(stopped, 0);
    StopAndCopy(states, static_cast<int>(stopped), mappings, pool.get(), sizes);
    for (std::size_t i = 0; i < stopped; ++i) {
        // The vectors are filled only now that the threads run again, since assign allocates. A
        // size of 0 leaves the stack empty.
        states[i + 1].stack.assign(pool.get() + i * kStackLimit, pool.get() + i * kStackLimit + sizes[i]);
    }
    return states;
}

} // namespace DebugHelp
} // namespace Qor
