// EnumeratedSet.h - numbers distinct values 0, 1, 2 ... in the order in which they are first added.
#pragma once

#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Error.h"

#include <cstddef>
#include <map>
#include <vector>

namespace Qor {
namespace Core {

QOR_ERROR_CLASS(IndexOutOfBounds, LogicError, AlertInfo::eERROR, "Out of bounds index of %1% for %2% with size of %3%");

namespace GraphAlgo {

// Raises IndexOutOfBounds for `index` of the container named `container` of `size` items, under
// "Qor.Core.GraphAlgo", thrown to the caller.
QORCORE_API void RaiseIndexOutOfBounds(std::size_t index, const char* container, std::size_t size,
                                       const CodeContext& context);

// The number of a value is its position in order of first addition. Copies and assignments
// number their own values, never referring into the source. Not locked: one thread changes it
// at a time.
template <class T> class EnumeratedSet {
public:
    EnumeratedSet() = default;
    EnumeratedSet(const EnumeratedSet& other) : m_numbers(other.m_numbers) { Reindex(); }
    EnumeratedSet& operator=(const EnumeratedSet& other)
    {
        if (&other != this) {
            m_numbers = other.m_numbers;
            Reindex();
        }
        return *this;
    }

    // The value's number; a new value is appended with the number equal to the count so far.
    std::size_t LookupOrAdd(const T& value)
    {
        const auto inserted = m_numbers.emplace(value, m_values.size());
        if (inserted.second) {
            m_values.push_back(inserted.first);
        }
        return inserted.first->second;
    }
    std::size_t operator[](const T& value) { return LookupOrAdd(value); }

    // True with the value's number; false with `number` untouched when absent.
    bool LookupNoAdd(const T& value, std::size_t& number) const
    {
        const auto found = m_numbers.find(value);
        if (found == m_numbers.end()) {
            return false;
        }
        number = found->second;
        return true;
    }
    bool IsItem(const T& value) const { return m_numbers.count(value) != 0; }

    // The value numbered `number`; a number at or past the count raises IndexOutOfBounds.
    const T& LookupByInt(std::size_t number) const
    {
        if (number >= m_values.size()) {
            RaiseIndexOutOfBounds(number, "EnumeratedSet", m_values.size(), QOR_CODE_CONTEXT());
            static const T& none = *new T(); // left for the unload path, as its statics go first
            return none;                      // only while the library unloads: the raise did not throw
        }
        return m_values[number]->first;
    }

    std::size_t GetItemCount() const { return m_values.size(); }

    void Clear()
    {
        m_values.clear();
        m_numbers.clear();
    }

private:
    typedef std::map<T, std::size_t> Numbers;

    // Points the values vector into this object's own map.
    void Reindex()
    {
        m_values.assign(m_numbers.size(), m_numbers.end());
        for (auto position = m_numbers.begin(); position != m_numbers.end(); ++position) {
            m_values[position->second] = position;
        }
    }

    Numbers m_numbers;
    std::vector<typename Numbers::const_iterator> m_values;
};

} // namespace GraphAlgo
} // namespace Core
} // namespace Qor
