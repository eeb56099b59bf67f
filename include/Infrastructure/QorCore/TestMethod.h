// TestMethod.h - a test that runs one member function of a suite class, and the deleter of suites.
#pragma once

#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestFramework.h"

namespace Qor {
namespace Core {

// Runs the member function `member` of the suite object T, a TestSuite class with a default
// constructor. A suite's constructor registers its methods with a pointer to itself made with
// NoDelete, so that they never own it; given an empty pointer, the test method makes its own T
// and owns it. What the member throws becomes the result (see Test::RunTest); a member that
// returns passes with an empty text.
template <class T> class TestMethod : public Test {
public:
    typedef void (T::*Member)();

    TestMethod(const std::string& name, Member member, boost::shared_ptr<T> suite)
        : Test(name), m_member(member), m_suite(suite ? suite : boost::shared_ptr<T>(new T))
    {
    }

protected:
    const Result Execute() const override
    {
        ((*m_suite).*m_member)();
        return Result(GetName(), Result::ePASSED, "");
    }

private:
    Member m_member;
    boost::shared_ptr<T> m_suite;
};

} // namespace Core
} // namespace Qor
