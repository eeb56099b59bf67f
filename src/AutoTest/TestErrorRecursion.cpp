// TestErrorRecursion.cpp - an error that raises its successor while it is raised, and its test.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TestErrorRecursion.h"

#include "AutoTest/QorRand15.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/TestCheck.h"

#include <cstdint>

using Qor::Core::ThreadSpecificErrorRecursionCount;
using Qor::Core::g_iMAX_ERROR_RECURSION_DEPTH;

// A logic error that raises a new RecursiveError from CreateCallStack or, by a random draw made at
// construction, from Throw: every raise of one makes one further raise before anything is thrown,
// so only the nested-raise guard ends the chain.
class QORCORE_API RecursiveError : public Qor::Core::LogicError {
public:
    // The raises of the current chain; the test sets it to 1 for its own.
    static std::int32_t sm_iRecursionCount;

    RecursiveError() : LogicError("Error that recursively generates new errors"), m_bRecurseInThrow(Qor::Core::QorRand15() % 2 == 0)
    {
        AppendOwnType<RecursiveError>();
    }
    RecursiveError(const RecursiveError& other) = default;

    boost::shared_ptr<Qor::Core::Error> Clone() override { return CloneAs(*this); }
    ContextStackPtr CreateCallStack() override;
    void Throw() override;

private:
    bool m_bRecurseInThrow;
};

std::int32_t RecursiveError::sm_iRecursionCount = 0;

// No call stack is attached: the successor's raise throws before this returns.
RecursiveError::ContextStackPtr RecursiveError::CreateCallStack()
{
    if (!m_bRecurseInThrow) {
        ++sm_iRecursionCount;
        RecursiveError().RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.RecursiveError.CreateCallStack", false);
    }
    return ContextStackPtr();
}

void RecursiveError::Throw()
{
    if (m_bRecurseInThrow) {
        ++sm_iRecursionCount;
        RecursiveError().RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.RecursiveError.Throw", false);
    }
    throw RecursiveError(*this);
}

void TestErrorRecursion()
{
    RecursiveError::sm_iRecursionCount = 1;
    TEST_CHECK(ThreadSpecificErrorRecursionCount::Get() == 0);
    // The guard throws the chain's first error as a plain Error; a failure raised here must not be
    // caught with it, so the handler guards the raise alone.
    bool bRaiseReturned = false;
    try {
        RecursiveError().RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.TestErrorRecursion", false);
        bRaiseReturned = true;
    } catch (Qor::Core::Error&) {
    }
    TEST_CHECK(!bRaiseReturned, "Got passed QOR_RAISE_ERROR in TestErrorRecursion");
    TEST_CHECK(ThreadSpecificErrorRecursionCount::Get() == 0);
    TEST_CHECK(g_iMAX_ERROR_RECURSION_DEPTH == RecursiveError::sm_iRecursionCount);
}
