// TempSet.h - a scope object that sets a variable and puts its earlier value back.
#pragma once

namespace Qor {
namespace Core {

template <class T> class TempSet {
public:
    TempSet(T& variable, const T& value) : m_variable(variable), m_earlier(variable) { m_variable = value; }
    virtual ~TempSet() { m_variable = m_earlier; }
    TempSet(const TempSet&) = delete;
    TempSet& operator=(const TempSet&) = delete;

private:
    T& m_variable;
    T m_earlier;
};

} // namespace Core
} // namespace Qor
