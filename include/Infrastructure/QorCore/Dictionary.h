// Dictionary.h - interned texts: one stored copy, the atom, per distinct text in the process.
#pragma once

#include "Infrastructure/QorCore/ReadersWriterMutex.h"
#include "Infrastructure/QorCore/Singleton.h"
#include "Infrastructure/QorCore/ThreadAnnotations.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Qor {
namespace Core {

class Dictionary;
// One dictionary for the library and its clients: the singleton lives in the library.
extern template class QORCORE_API Singleton<Dictionary>;

// Interns texts: every lookup of one text returns the same pointer, so atoms compare by address.
// Atoms never move and stay valid until the library shuts down. Thread-safe: searches share a
// reader lock, insertions take the writer lock.
class QORCORE_API Dictionary : public Singleton<Dictionary> {
public:
    // The atom of `word` (not null), interned on first use.
    const char* Lookup(const char* word);
    const char* Lookup(const std::string& word) { return Lookup(word.c_str()); }

    static constexpr std::size_t kPageSize = 131072;

private:
    friend class Singleton<Dictionary>;

    // Atoms are laid out back to back, each with its terminating zero.
    struct Page {
        char* m_first;
        char* next;
        std::size_t freeBytes;
    };

    Dictionary();
    ~Dictionary() override;

    // The position of `word` in the index, or where it would be inserted.
    std::size_t BinarySearchAtoms(const char* word) const QOR_REQUIRES_SHARED(m_lock);
    // The atom of `word`, inserted at its sorted place unless another thread did so first.
    const char* Insert(const char* word) QOR_REQUIRES(m_lock);
    const char* CreateAtom(const char* word) QOR_REQUIRES(m_lock);
    // A page with at least `size` free bytes: the packing page, a new one, or for a text longer
    // than a page one of its own size that nothing else goes into.
    Page& GetPage(std::size_t size) QOR_REQUIRES(m_lock);

    ReadersWriterMutex m_lock;
    std::vector<Page> m_pages QOR_GUARDED_BY(m_lock);
    std::vector<const char*> m_atoms QOR_GUARDED_BY(m_lock); // sorted by strcmp, no two equal
    std::size_t m_packingPage QOR_GUARDED_BY(m_lock);       // index of the page being filled, or npos
};

// Splits `text` at `sep` into atoms, replacing the vector's contents: "a.b", ".a.b" and ".a.b."
// give the atoms of "a" and "b"; "" and "." none. Two separators in a row are reported as a
// failed assertion and give the atom of "".
QORCORE_API void Convert(std::vector<const char*>& atoms, const char* text, char sep);
QORCORE_API void Convert(std::vector<const char*>& atoms, const std::string& text, char sep);
// Joins atoms, each preceded by `sep`: ".a.b"; no atoms give "".
QORCORE_API void Convert(std::string& text, const std::vector<const char*>& atoms, char sep);

} // namespace Core
} // namespace Qor

#define GetQorAtom(text) (::Qor::Core::Dictionary::Instance()->Lookup(text))
