// FuzzSupport.cpp - starts the library once per fuzz process and reports broken properties.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/Library.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitializeQorCore();
    return 0;
}

namespace QorFuzz {

void Fail(const char* property)
{
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}

} // namespace QorFuzz
