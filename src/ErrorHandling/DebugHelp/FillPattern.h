// FillPattern.h - whether bytes still hold a debug heap's or stack's fill pattern (internal).
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <cstddef>

namespace MSWindows {

// The first byte selects the pattern and the rest must continue it: all 0xAB, 0xCC, 0xCD, 0xDD or
// 0xFD; 0xFE, 0xEE alternately; or, at least four bytes long, BA AD F0 0D repeated. No bytes are
// no pattern.
QORCORE_INTERNAL bool IsFillPattern(const unsigned char* bytes, std::size_t length);

} // namespace MSWindows
