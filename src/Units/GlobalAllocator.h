// GlobalAllocator.h - the holder of one shared object made inside a leak-detection scope.
#pragma once

#include "Infrastructure/QorCore/MemoryLeakDetection.h"

#include <boost/shared_ptr.hpp>

namespace Qor {
namespace Core {
namespace Memory {

// Makes one T (its default constructor) inside a MemoryLeakDetection scope and shares it; copies
// share the same object.
template <class T> class GlobalAllocator {
public:
    GlobalAllocator() : m_spObject(make()) {}
    GlobalAllocator(const GlobalAllocator& other) = default;
    GlobalAllocator& operator=(const GlobalAllocator& other) = default;
    virtual ~GlobalAllocator() = default;

    boost::shared_ptr<T> GetPtr() const { return m_spObject; }

private:
    static boost::shared_ptr<T> make()
    {
        MemoryLeakDetection scope(true);
        return boost::shared_ptr<T>(new T());
    }

    boost::shared_ptr<T> m_spObject;
};

} // namespace Memory
} // namespace Core
} // namespace Qor
