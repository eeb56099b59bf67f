// ProcessState.cpp - the process flags. Other threads still run while exit handlers do, so the
// flags are atomics; constant-initialised, they read false before anything is built.
#include "Platform/ProcessState.h"

#include <atomic>

namespace Qor {
namespace {

std::atomic<bool> g_unloading{false};
std::atomic<bool> g_exiting{false};

} // namespace

namespace Core {

bool IsUnloading() { return g_unloading.load(); }

bool IsExiting() { return g_exiting.load(); }

} // namespace Core

namespace Platform {

void MarkUnloading() noexcept { g_unloading.store(true); }

bool MarkExiting() noexcept { return g_exiting.exchange(true); }

} // namespace Platform
} // namespace Qor
