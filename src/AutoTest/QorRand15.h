// QorRand15.h - the 15-bit draws of the self-test suites.
//
// The suites were written for a generator whose RAND_MAX is 32767; glibc's is 2^31 - 1, so every
// draw that scales or mixes rand() values takes its low 15 bits instead. Seeding stays srand().
#pragma once

#include <cstdlib>

namespace Qor
{
namespace Core
{

// One draw of rand(), cut to 0..32767.
inline int QorRand15()
{
    return std::rand() & 0x7FFF;
}

} // namespace Core
} // namespace Qor
