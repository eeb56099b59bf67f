// NoDelete.h - the shared-pointer deleter that deletes nothing.
#pragma once

namespace Qor {
namespace Core {

// A shared pointer made with it never deletes its object: it shares an object that someone else
// owns, such as a self-test suite handing itself to its test methods or an object handing itself
// to a thread.
struct NoDelete {
    template <class T> void operator()(T*) const noexcept {}
};

} // namespace Core
} // namespace Qor
