// ContainerPtr.h - an owning pointer that hands its object over on copy, for standard containers.
#pragma once

namespace Qor {
namespace Core {

// Carries ownership out of a temporary container_ptr; deletes what it still holds when destroyed.
template <class T> class container_ptr_ref {
public:
    explicit container_ptr_ref(T* pointer) : m_pointer(pointer) {}
    container_ptr_ref(const container_ptr_ref& other) : m_pointer(other.release()) {}
    container_ptr_ref& operator=(const container_ptr_ref&) = delete;
    ~container_ptr_ref() { delete m_pointer; }

    // Gives up the pointer without deleting it.
    T* release() const
    {
        T* const pointer = m_pointer;
        m_pointer = nullptr;
        return pointer;
    }

private:
    mutable T* m_pointer;
};

// Exactly one container_ptr owns an object at any time: a copy or an assignment takes the object
// over and leaves its source empty, and the last owner deletes it once. The copy operations take
// a const source, as standard containers copy their elements through const references.
template <class T> class container_ptr {
public:
    explicit container_ptr(T* pointer = nullptr) : m_pointer(pointer) {}
    container_ptr(const container_ptr& other) : m_pointer(other.take()) {}
    container_ptr(container_ptr_ref<T> ref) : m_pointer(ref.release()) {}
    ~container_ptr() { delete m_pointer; }

    // Assignment to itself does nothing; otherwise the object held so far is deleted (unless it
    // is the source's) and the source's is taken over; the source is left empty.
    container_ptr& operator=(const container_ptr& other)
    {
        if (&other != this) {
            reset(other.take());
        }
        return *this;
    }

    operator container_ptr_ref<T>() { return container_ptr_ref<T>(take()); }

    // Deletes the held object and holds `pointer`, unless it is the one held already.
    void reset(T* pointer = nullptr)
    {
        if (pointer != m_pointer) {
            delete m_pointer;
            m_pointer = pointer;
        }
    }

    T* get() const { return m_pointer; }
    T& operator*() const { return *m_pointer; }
    T* operator->() const { return m_pointer; }

private:
    T* take() const
    {
        T* const pointer = m_pointer;
        m_pointer = nullptr;
        return pointer;
    }

    mutable T* m_pointer;
};

} // namespace Core
} // namespace Qor
