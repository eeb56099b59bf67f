// UnitTestSupport.h - descriptors of given dimensions and byte buffers for the unit tests.
#pragma once

#include "Infrastructure/QorCore/UnitDescriptor.h"
#include "Units/UnitRecords.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace UnitTest {

typedef std::vector<unsigned char> Bytes;

// A plain descriptor with factor 1 and the given exponents.
class Unit : public Qor::Core::UnitDescriptor {
public:
    Unit(const char* name, const char* symbol, const Qor::Core::Dimensions& dimensions) : UnitDescriptor(name, symbol)
    {
        for (int i = 0; i < 8; ++i) {
            const auto dimension = static_cast<Qor::Core::EDimension>(i);
            SetExponent(dimension, dimensions[dimension]);
        }
    }
};

inline Unit Meter()
{
    return Unit("Meter", "m", Qor::Core::Dimensions(1));
}
inline Unit Second()
{
    return Unit("Second", "s", Qor::Core::Dimensions(0, 0, 1));
}

// The end of a byte buffer being read.
struct EndOfData {};

inline Qor::Core::UnitRecords::ByteSink SinkInto(Bytes& out)
{
    return [&out](const void* p, std::size_t n) {
        out.insert(out.end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
    };
}

inline Bytes Written(const Qor::Core::Dimensions& dimensions)
{
    Bytes out;
    Qor::Core::UnitRecords::WriteDimensions(SinkInto(out), dimensions);
    return out;
}

inline Bytes Written(const Qor::Core::UnitDescriptor& unit)
{
    Bytes out;
    Qor::Core::UnitRecords::WriteUnitDescriptor(SinkInto(out), unit);
    return out;
}

// Reads from `bytes` starting at `at`, which it advances; throws EndOfData at the end.
inline Qor::Core::UnitRecords::ByteSource SourceOf(const Bytes& bytes, std::size_t& at)
{
    return [&bytes, &at](void* p, std::size_t n) {
        if (bytes.size() - at < n) {
            throw EndOfData();
        }
        std::memcpy(p, bytes.data() + at, n);
        at += n;
    };
}

// Little-endian 32-bit integers.
inline Bytes Int32s(std::initializer_list<std::int32_t> values)
{
    Bytes out;
    for (std::int32_t v : values) {
        const auto bits = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) {
            out.push_back(static_cast<unsigned char>(bits >> (8 * b)));
        }
    }
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

inline Bytes Text(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

} // namespace UnitTest
