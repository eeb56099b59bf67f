// ProcessMemoryTests.cpp - own-process reads: all bytes or none, never a fault.
#include "Platform/ProcessMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>

using namespace Qor::Platform;

namespace {

// A readable page holding a known text at its end, followed by an unmapped page (the memory file
// reads pages that are mapped without access).
class PageEdge {
public:
    PageEdge() : m_size(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)))
    {
        m_pages = static_cast<char*>(::mmap(nullptr, 2 * m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ::munmap(m_pages + m_size, m_size);
        std::memcpy(End() - 8, "edgetext", 8);
    }
    ~PageEdge() { ::munmap(m_pages, m_size); }
    char* End() const { return m_pages + m_size; }

private:
    std::size_t m_size;
    char* m_pages;
};

typedef std::function<BOOL(const void*, void*, std::size_t)> Reader;

} // namespace

TEST(ProcessMemory, ReadsAllBytesOrNone)
{
    const Reader direct = [](const void* address, void* buffer, std::size_t size) {
        std::size_t read = 99;
        const BOOL result = ReadProcessMemory(reinterpret_cast<void*>(-1), address, buffer, size, &read);
        EXPECT_EQ(result ? size : 0u, read);
        return result;
    };
    const Reader throughFile = &ReadProcessMemoryFromFile;
    const PageEdge edge;
    const struct {
        const char* what;
        const void* address;
        std::size_t size;
        bool read;
    } cases[] = {
        {"readable", edge.End() - 8, 8, true},
        {"last byte", edge.End() - 1, 1, true},
        {"across into an unmapped page", edge.End() - 8, 9, false},
        {"unmapped page", edge.End(), 1, false},
        {"first page", reinterpret_cast<const void*>(16), 4, false},
    };
    for (const Reader& reader : {direct, throughFile}) {
        for (const auto& c : cases) {
            char buffer[16] = {};
            EXPECT_EQ(c.read, reader(c.address, buffer, c.size) != kFALSE) << c.what;
            if (c.read) {
                EXPECT_EQ(0, std::memcmp(buffer, c.address, c.size)) << c.what;
            }
        }
    }
}
