// StreamTestSupport.h - probes of the stream tests: scripted sources, recording sinks and a
// recorder of the warnings raised.
#pragma once

#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/BinaryStream.h"
#include "Infrastructure/QorCore/IOErrors.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

namespace StreamTest {

using namespace Qor::Core;

// Records the class and message of every warning raised while it lives, from any thread.
class WarningRecorder : public AlertListener {
public:
    struct Entry {
        std::string type;
        std::string message;
    };

    WarningRecorder() { AlertManager::Instance()->AddAlertListener(*this); }
    ~WarningRecorder() override { AlertManager::Instance()->RemoveAlertListener(*this); }

    void WarningRaised(Warning& warning) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_entries.push_back({typeid(warning).name(), warning.GetData(AlertInfo::sMESSAGE)});
    }
    // The messages of the warnings of class W, in the order raised.
    template <class W> std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::vector<std::string> messages;
        for (const Entry& entry : m_entries) {
            if (entry.type == typeid(W).name()) {
                messages.push_back(entry.message);
            }
        }
        return messages;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// A source whose Read() gives the script's values in turn (then -1); kFAIL raises IOTimeout
// ("Read", "scripted").
class ScriptedSource : public BinaryInputStream {
public:
    static constexpr int kFAIL = 1000;

    explicit ScriptedSource(std::vector<int> script) : m_script(std::move(script)) {}

    using BinaryInputStream::Read;
    int Read() override
    {
        ++reads;
        if (m_next >= m_script.size()) {
            return -1;
        }
        const int value = m_script[m_next++];
        if (value == kFAIL) {
            IOTimeout("Read", "scripted").RaiseError(QOR_CODE_CONTEXT(), "Test");
        }
        return value;
    }
    uint64 AvailableBytes() override { return m_script.size() - m_next; }

    int reads = 0;

private:
    std::vector<int> m_script;
    std::size_t m_next = 0;
};

// A source over the bytes of a text, with block reads; `blockLimit` caps what one block read gives.
class MemorySource : public BinaryInputStream {
public:
    explicit MemorySource(std::string bytes, int64 blockLimit = 1 << 30)
        : m_bytes(std::move(bytes)), m_blockLimit(blockLimit)
    {
    }

    int Read() override
    {
        ++byteReads;
        return m_next < m_bytes.size() ? static_cast<unsigned char>(m_bytes[m_next++]) : -1;
    }
    int64 Read(void* buffer, int64 count) override
    {
        ++blockReads;
        if (count < 1) {
            return 0;
        }
        if (m_next >= m_bytes.size()) {
            return -1;
        }
        const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(count), m_bytes.size() - m_next,
                                                     static_cast<std::size_t>(m_blockLimit)});
        m_bytes.copy(static_cast<char*>(buffer), n, m_next);
        m_next += n;
        return static_cast<int64>(n);
    }
    uint64 AvailableBytes() override { return m_bytes.size() - m_next; }
    void Close() override { closed = true; }

    int byteReads = 0;
    int blockReads = 0;
    bool closed = false;

private:
    std::string m_bytes;
    std::size_t m_next = 0;
    int64 m_blockLimit;
};

// A sink that keeps every byte and a log of the calls: "w<n>" a block write of n bytes, "b" a
// byte write, "f" a flush, "c" a close. With failFlushes, Flush raises IOTimeout ("Flush", "test");
// with failWrites, writes raise it.
class MemorySink : public BinaryOutputStream {
public:
    void Write(const void* buffer, uint64 count) override
    {
        Fail(failWrites, "Write");
        calls.push_back("w" + std::to_string(count));
        bytes.append(static_cast<const char*>(buffer), count);
    }
    void Write(unsigned char byte) override
    {
        Fail(failWrites, "Write");
        calls.push_back("b");
        bytes.push_back(static_cast<char>(byte));
    }
    void Flush() override
    {
        calls.push_back("f");
        Fail(failFlushes, "Flush");
    }
    void Close() override { calls.push_back("c"); }

    std::string bytes;
    std::vector<std::string> calls;
    bool failFlushes = false;
    bool failWrites = false;

private:
    static void Fail(bool fail, const char* what)
    {
        if (fail) {
            IOTimeout(what, "test").RaiseError(QOR_CODE_CONTEXT(), "Test");
        }
    }
};

// The bytes as a text of two-digit upper-case hexadecimal numbers separated by blanks.
inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (!text.empty()) {
            text += ' ';
        }
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

} // namespace StreamTest
