// BadPixel.h - the value that marks a pixel of each pixel type as invalid.
#pragma once

#include "Infrastructure/QorCore/Error.h"

namespace Qor {
namespace Core {

QOR_ERROR_CLASS(NoBadPixelValue, LogicError, AlertInfo::eERROR, "No bad pixel value for this type");

// Raises NoBadPixelValue under "Qor.Core.BadPixel", thrown to the caller (written to standard error
// instead while the library exits or unloads).
QORCORE_API void RaiseNoBadPixelValue(const CodeContext& context);

// BadPixel<T>::Value(): the one value of T that marks a pixel as not measured or masked out. A type
// without such a value raises NoBadPixelValue; T() only when the raise did not throw.
template <class T> class BadPixel {
public:
    static T Value()
    {
        RaiseNoBadPixelValue(QOR_CODE_CONTEXT());
        return T();
    }
};

// The smallest value, 0x80.
template <> class BadPixel<char> {
public:
    static char Value() { return static_cast<char>(0x80); }
};

template <> class BadPixel<unsigned char> {
public:
    static unsigned char Value() { return 255; }
};

template <> class BadPixel<short> {
public:
    static short Value() { return 32767; }
};

// The largest 32-bit value, which stored 32-bit data uses, although long has 64 bits here.
template <> class BadPixel<long> {
public:
    static long Value() { return 2147483647L; }
};

// 2^127 (bits 0x7F000000).
template <> class BadPixel<float> {
public:
    static float Value() { return 1.7014118346046923e38f; }
};

// 2^127 (bits 0x47E0000000000000).
template <> class BadPixel<double> {
public:
    static double Value() { return 1.7014118346046923e38; }
};

} // namespace Core
} // namespace Qor
