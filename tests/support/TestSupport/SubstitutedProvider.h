// SubstitutedProvider.h - a test's own provider of a hook of the library's upward calls.
#pragma once

#include "Platform/UpwardCalls.h"

namespace TestSupport {

// Hands out `provider` (null: none) as the hook's provider (UpwardCalls.h) while it lives, then the
// provider handed out before. The provider must outlive every call that may have read it: keep the
// calls on the test's own threads, or join those threads before this scope ends.
template <class Hook> class SubstitutedProvider {
public:
    explicit SubstitutedProvider(Hook* provider) : m_previous(Qor::Platform::SubstituteProvider(provider)) {}
    ~SubstitutedProvider() { Qor::Platform::SubstituteProvider(m_previous); }
    SubstitutedProvider(const SubstitutedProvider&) = delete;
    SubstitutedProvider& operator=(const SubstitutedProvider&) = delete;

    // The provider handed out before, the library's own unless another test substituted it.
    Hook* Previous() const { return m_previous; }

private:
    Hook* const m_previous;
};

} // namespace TestSupport
