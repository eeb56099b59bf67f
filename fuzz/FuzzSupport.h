// FuzzSupport.h - what every fuzz target shares: the input as text and property checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
