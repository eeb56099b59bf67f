// FuzzSupport.h - what every fuzz target shares: the library started once, the input as text and property checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Called by libFuzzer once before the first input: starts the library and registers a log handler
// that drops every entry, so that no target writes log files.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace QorFuzz {

inline std::string Text(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Reports the broken property and aborts, which libFuzzer records as a crash with its input.
[[noreturn]] void Fail(const char* property);

inline void Require(bool holds, const char* property)
{
    if (!holds) {
        Fail(property);
    }
}

} // namespace QorFuzz
