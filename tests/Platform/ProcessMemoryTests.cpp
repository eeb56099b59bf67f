// ProcessMemoryTests.cpp - own-process reads: all bytes or none, never a fault.
#include "Platform/ProcessMemory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>

using namespace Qor::Platform;

namespace {

// A readable page holding a known text at its end, followed by a page of the same mapping that
// lies past the end of its file: no read reaches it, and unlike an unmapped page nothing else can
// be mapped there meanwhile (the memory file would read a page mapped without access).
class PageEdge {
public:
    PageEdge() : m_size(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))), m_file(::memfd_create("page-edge", MFD_CLOEXEC))
    {
        EXPECT_EQ(0, ::ftruncate(m_file, static_cast<off_t>(m_size)));
        m_pages = static_cast<char*>(::mmap(nullptr, 2 * m_size, PROT_READ | PROT_WRITE, MAP_SHARED, m_file, 0));
        std::memcpy(End() - 8, "edgetext", 8);
    }
    ~PageEdge()
    {
        ::munmap(m_pages, 2 * m_size);
        ::close(m_file);
    }
    char* End() const { return m_pages + m_size; }

private:
    std::size_t m_size;
    int m_file;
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
        {"across into the page past the end", edge.End() - 8, 9, false},
        {"page past the end of the file", edge.End(), 1, false},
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
