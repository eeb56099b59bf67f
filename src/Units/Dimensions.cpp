// Dimensions.cpp - the eight exponents of a unit, their byte order and checked arithmetic.
#include "Infrastructure/QorCore/UnitDescriptor.h"

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Error.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Qor {
namespace Core {

namespace {

// Keeps the eight signed exponents that tell which powers of the basic dimensions make up a unit.
// Multiplying units adds exponents and dividing subtracts them, both through combine. IndexOf
// checks each dimension before it is used as an index, and Narrow checks the values that
// constructors and combine store, so an oversized exponent is raised instead of wrapped. Ordering
// compares a fixed byte layout rather than the numbers.
const char* const kLogName = "Qor.Core.UnitDescriptor";
constexpr int kCount = 8;

template <class T> void RaiseInvalid(const char* name, const T& value)
{
    InvalidParameter(name, value).RaiseError(QOR_CODE_CONTEXT(), kLogName, false);
}

// The exponent as 32 bits; a value beyond them is refused (0 when the raise returns).
std::int32_t Narrow(long long exponent)
{
    if (exponent < std::numeric_limits<std::int32_t>::min() || exponent > std::numeric_limits<std::int32_t>::max()) {
        RaiseInvalid("exponent", exponent);
        return 0;
    }
    return static_cast<std::int32_t>(exponent);
}

// The index of a dimension, or -1 (after the raise) when it is outside 0..7.
int IndexOf(EDimension dimension)
{
    const long long index = static_cast<long long>(dimension);
    if (index < 0 || index >= kCount) {
        RaiseInvalid("eDimension", index);
        return -1;
    }
    return static_cast<int>(index);
}

// Writes each exponent with its lowest byte first, whatever the host's own order: 256 becomes 00
// 01 00 00 and -1 becomes ff ff ff ff.
std::array<unsigned char, 4 * kCount> Bytes(const std::int32_t (&exponents)[kCount])
{
    std::array<unsigned char, 4 * kCount> bytes{};
    for (int i = 0; i < kCount; ++i) {
        const std::uint32_t bits = static_cast<std::uint32_t>(exponents[i]);
        for (int b = 0; b < 4; ++b) {
            bytes[4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
        }
    }
    return bytes;
}

} // namespace

Dimensions::Dimensions(long length, long mass, long time, long current, long temperature, long amount,
                       long luminousIntensity, long angle)
    : m_Exponents{}
{
    // This order must match the values of EDimension, because operator[] uses those values as
    // indexes.
    const long given[kCount] = {length, mass, time, current, temperature, amount, luminousIntensity, angle};
    for (int i = 0; i < kCount; ++i) {
        m_Exponents[i] = Narrow(given[i]);
    }
}

// Dimensions absent from the map stay 0. If a raise returns, an unknown dimension is skipped and
// an oversized exponent is stored as 0.
Dimensions::Dimensions(const ExponentMap& exponents) : m_Exponents{}
{
    for (const auto& entry : exponents) {
        const int index = IndexOf(entry.first);
        if (index >= 0) {
            m_Exponents[index] = Narrow(entry.second);
        }
    }
}

std::int32_t& Dimensions::operator[](EDimension dimension)
{
    const int index = IndexOf(dimension);
    // Reached only when the raise returns while the library unloads: a scratch cell, never an
    // exponent.
    thread_local std::int32_t scratch = 0;
    // The scratch cell is cleared on each use, so a value written through an earlier reference is
    // not read back.
    return index >= 0 ? m_Exponents[index] : (scratch = 0);
}

std::int32_t Dimensions::operator[](EDimension dimension) const
{
    const int index = IndexOf(dimension);
    return index >= 0 ? m_Exponents[index] : 0;
}

bool Dimensions::operator==(const Dimensions& other) const
{
    return std::memcmp(m_Exponents, other.m_Exponents, sizeof m_Exponents) == 0;
}

// A consistent order for sorting, but not a numeric one: by their bytes, 256 comes before 1 and 1
// before -1.
bool Dimensions::operator<(const Dimensions& other) const
{
    return Bytes(m_Exponents) < Bytes(other.m_Exponents);
}

const Dimensions& Dimensions::operator*=(const Dimensions& other)
{
    combine(other, 1);
    return *this;
}

const Dimensions& Dimensions::operator/=(const Dimensions& other)
{
    combine(other, -1);
    return *this;
}

// Sums are formed in 64 bits, where two 32-bit exponents cannot overflow. They are collected in a
// separate array, so a throw from Narrow halfway leaves this object unchanged. Dividing length 1,
// time -1 by time 1 gives length 1, time -2.
void Dimensions::combine(const Dimensions& other, int sign)
{
    std::int32_t result[kCount];
    for (int i = 0; i < kCount; ++i) {
        result[i] =
            Narrow(static_cast<long long>(m_Exponents[i]) + sign * static_cast<long long>(other.m_Exponents[i]));
    }
    std::copy(std::begin(result), std::end(result), std::begin(m_Exponents));
}

bool Dimensions::IsUnitless() const
{
    return std::all_of(std::begin(m_Exponents), std::end(m_Exponents), [](std::int32_t e) { return e == 0; });
}

// Only sets entries for non-zero exponents and does not clear the map, so entries already there
// for other dimensions remain.
void Dimensions::GetExponents(ExponentMap& exponents) const
{
    for (int i = 0; i < kCount; ++i) {
        if (m_Exponents[i] != 0) {
            exponents[static_cast<EDimension>(i)] = m_Exponents[i];
        }
    }
}

// Takes 8 bytes plus 4 for each step of an exponent's absolute value: exponents 1 and -2 need 8 +
// 4 + 8 = 20. The sum is 64 bits wide, so the limit test sees the true size.
std::uint32_t Dimensions::GetSerializedSize() const
{
    unsigned long long size = 8;
    for (std::int32_t e : m_Exponents) {
        size += 4 * static_cast<unsigned long long>(std::llabs(e));
    }
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        RaiseInvalid("GetSerializedSize", size);
        return 0;
    }
    return static_cast<std::uint32_t>(size);
}

} // namespace Core
} // namespace Qor
