// Dictionary.cpp - the atom dictionary: pages of atoms and a sorted index searched by halves.
#include "Infrastructure/QorCore/Dictionary.h"

#include "Infrastructure/QorCore/Assert.h"

#include <algorithm>
#include <cstring>

namespace Qor {
namespace Core {

// Keeps one copy, an atom, of each distinct word, so equal words give the same pointer. Lookup()
// searches the sorted index; on a miss Insert() searches again under the writer lock, copies the
// text into a page and puts the pointer at its sorted place. Atoms are not moved or freed singly,
// so their pointers hold until the dictionary is destroyed. The Convert() functions split
// separated text into atoms and join atoms back into text.
template class Singleton<Dictionary>;

Dictionary::Dictionary() : m_packingPage(std::string::npos) {}

Dictionary::~Dictionary()
{
    const WriterLock writer(m_lock);
    for (const Page& page : m_pages) {
        // Only the pages own memory. The entries of m_atoms point into them, so every pointer
        // Lookup() gave out ends here.
        delete[] page.m_first;
    }
    m_pages.clear();
    m_atoms.clear();
}

// The writer lock is taken while the reader lock is held, an upgrade the analysis cannot follow.
const char* Dictionary::Lookup(const char* word) QOR_NO_THREAD_SAFETY_ANALYSIS
{
    const ReaderLock reader(m_lock);
    const std::size_t index = BinarySearchAtoms(word);
    QOR_ASSERT(index <= m_atoms.size());
    if (index < m_atoms.size()) {
        if (strcmp(m_atoms[index], word) == 0) {
            return m_atoms[index];
        }
        QOR_ASSERT(strcmp(m_atoms[index], word) > 0);
    }
    const WriterLock writer(m_lock);
    return Insert(word);
}

// Returns the word's position, or where to insert it. For "b" among "a" and "c": middle 1 is
// greater, so high is 1; middle 0 is smaller, so low is 1, the place between them.
std::size_t Dictionary::BinarySearchAtoms(const char* word) const
{
    std::size_t low = 0;
    std::size_t high = m_atoms.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const int order = strcmp(m_atoms[middle], word);
        if (order == 0) {
            return middle;
        }
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

const char* Dictionary::Insert(const char* word)
{
    // Searched again: another thread may have inserted since the search under the reader lock.
    const std::size_t index = BinarySearchAtoms(word);
    if (index < m_atoms.size() && strcmp(m_atoms[index], word) == 0) {
        return m_atoms[index];
    }
    const char* const atom = CreateAtom(word);
    m_atoms.insert(m_atoms.begin() + static_cast<std::ptrdiff_t>(index), atom);
    return atom;
}

const char* Dictionary::CreateAtom(const char* word)
{
    const std::size_t size = std::strlen(word) + 1;
    Page& page = GetPage(size);
    char* const atom = page.next;
    std::memcpy(atom, word, size);
    page.next += size;
    page.freeBytes -= size;
    return atom;
}

Dictionary::Page& Dictionary::GetPage(std::size_t size)
{
    if (m_packingPage != std::string::npos && m_pages[m_packingPage].freeBytes >= size) {
        return m_pages[m_packingPage];
    }
    // A word too long for kPageSize gets a page of its exact size. That page does not become the
    // packing page, so shorter words go on filling the current one.
    const std::size_t pageSize = std::max(size, kPageSize);
    char* const memory = new char[pageSize];
    m_pages.push_back(Page{memory, memory, pageSize});
    if (pageSize == kPageSize) {
        m_packingPage = m_pages.size() - 1;
    }
    return m_pages.back();
}

void Convert(std::vector<const char*>& atoms, const char* text, char sep)
{
    atoms.clear();
    if (text == nullptr || text[0] == '\0' || (text[0] == sep && text[1] == '\0')) {
        return;
    }
    // With '/' as separator, "a/b/" becomes "/a/b", so each separator opens one component and the
    // count is 2.
    std::string str2 = text[0] == sep ? std::string(text) : sep + std::string(text);
    if (str2.size() > 1 && str2.back() == sep) {
        str2.pop_back();
    }
    const std::size_t size = str2.size();
    QOR_ASSERT(str2[0] == sep);
    QOR_ASSERT(str2[size - 1] != sep);
    const std::size_t count = static_cast<std::size_t>(std::count(str2.begin(), str2.end(), sep));
    atoms.resize(count);
    Dictionary* const dictionary = Singleton<Dictionary>::Instance();
    std::size_t index = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (str2[i] != sep) {
            continue;
        }
        QOR_ASSERT((i == 0) || (str2[i - 1] != sep));
        // The last component has no separator after it: find() gives npos, which min() cuts down
        // to size.
        const std::size_t end = std::min(str2.find(sep, i + 1), size);
        atoms[index++] = dictionary->Lookup(str2.substr(i + 1, end - i - 1));
    }
    QOR_ASSERT(index == count);
}

void Convert(std::vector<const char*>& atoms, const std::string& text, char sep)
{
    Convert(atoms, text.c_str(), sep);
}

// Each atom gets a separator in front, so text split from "a/b" comes back as "/a/b". No atoms
// give an empty text.
void Convert(std::string& text, const std::vector<const char*>& atoms, char sep)
{
    text.clear();
    for (const char* atom : atoms) {
        text += sep;
        text += atom;
    }
}

} // namespace Core
} // namespace Qor
