// MiniDumpTests.cpp - the dump callback, and dumps written by probes and read back.
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Platform/CaptureContext.h"
#include "Platform/DebugHelpApi.h"
#include "Platform/DumpFile.h"
#include "Platform/MiniDumpTypes.h"
#include "Platform/ThreadId.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
namespace Platform = Qor::Platform;

namespace {

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// What the tests read back from a minidump: the fault, the threads and the module names.
struct DumpSummary {
    std::uint32_t exceptionCode = 0;
    std::uint32_t exceptionThread = 0;
    std::vector<std::uint32_t> threads;
    std::vector<std::string> modules;
};

// A range of process memory as a stream records it.
struct MemoryRange {
    std::uint64_t start;
    std::uint64_t size;
    bool Covers(std::uint64_t from, std::uint64_t length) const { return from >= start && from + length <= start + size; }
};

// A thread list entry: its id, its stack memory and the stack and instruction pointers of its context.
struct DumpThread {
    std::uint32_t id;
    MemoryRange stack;
    std::uint64_t rsp;
    std::uint64_t rip;
};

// A handle data entry, a memory information entry and a thread information entry.
struct DumpHandle {
    std::uint64_t handle;
    std::string type;
    std::string object;
};
struct DumpMemoryInfo {
    MemoryRange range;
    std::uint32_t protect;
    std::uint32_t type;
};
struct DumpThreadInfo {
    std::uint32_t id;
    std::uint64_t createTime;
    std::uint64_t affinity;
};

class DumpReader {
public:
    explicit DumpReader(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        m_bytes.resize(fs::exists(file) ? fs::file_size(file) : 0);
        in.read(m_bytes.data(), static_cast<std::streamsize>(m_bytes.size()));
    }

    bool Valid() const { return m_bytes.size() >= 32 && U32(0) == 0x504D444D && (U32(4) & 0xFFFF) == 0xA793; }
    std::uint32_t TimeDateStamp() const { return U32(20); }

    // The offset of the stream of `type`, if the directory lists it.
    std::optional<std::uint32_t> Stream(std::uint32_t type) const
    {
        for (std::uint32_t i = 0; Valid() && i < U32(8); ++i) {
            if (U32(U32(12) + i * 12) == type) {
                return U32(U32(12) + i * 12 + 8);
            }
        }
        return std::nullopt;
    }

    std::optional<DumpSummary> Read() const
    {
        if (!Valid()) {
            return std::nullopt;
        }
        DumpSummary summary;
        if (const auto rva = Stream(6)) {
            summary.exceptionThread = U32(*rva);
            summary.exceptionCode = U32(*rva + 8);
        }
        for (const DumpThread& thread : Threads()) {
            summary.threads.push_back(thread.id);
        }
        if (const auto rva = Stream(4)) {
            for (std::uint32_t m = 0; m < U32(*rva); ++m) {
                summary.modules.push_back(String(U32(*rva + 4 + m * 108 + 20)));
            }
        }
        return summary;
    }

    std::vector<DumpThread> Threads() const
    {
        std::vector<DumpThread> threads;
        if (const auto rva = Stream(3)) {
            for (std::uint32_t t = 0; t < U32(*rva); ++t) {
                const std::uint32_t entry = *rva + 4 + t * 48;
                const std::uint32_t context = U32(entry + 44);
                threads.push_back({U32(entry), {U64(entry + 24), U32(entry + 32)}, context != 0 ? U64(context + 152) : 0,
                                   context != 0 ? U64(context + 248) : 0});
            }
        }
        return threads;
    }

    // The ranges of the memory list (5) or the 64-bit memory list (9).
    std::vector<MemoryRange> Memory(std::uint32_t type) const
    {
        std::vector<MemoryRange> ranges;
        const auto rva = Stream(type);
        if (rva && type == 5) {
            for (std::uint32_t i = 0; i < U32(*rva); ++i) {
                ranges.push_back({U64(*rva + 4 + i * 16), U32(*rva + 12 + i * 16)});
            }
        } else if (rva && type == 9) {
            for (std::uint64_t i = 0; i < U64(*rva); ++i) {
                ranges.push_back({U64(*rva + 16 + i * 16), U64(*rva + 24 + i * 16)});
            }
        }
        return ranges;
    }

    // The bytes the memory list (5) holds at `address`, empty when it holds none.
    std::string MemoryAt(std::uint64_t address, std::size_t length) const
    {
        if (const auto rva = Stream(5)) {
            for (std::uint32_t i = 0; i < U32(*rva); ++i) {
                const MemoryRange range = {U64(*rva + 4 + i * 16), U32(*rva + 12 + i * 16)};
                if (range.Covers(address, length)) {
                    return m_bytes.substr(U32(*rva + 16 + i * 16) + (address - range.start), length);
                }
            }
        }
        return {};
    }

    std::vector<DumpHandle> Handles() const
    {
        std::vector<DumpHandle> handles;
        if (const auto rva = Stream(12)) {
            for (std::uint32_t i = 0; i < U32(*rva + 8); ++i) {
                const std::uint32_t entry = *rva + U32(*rva) + i * U32(*rva + 4);
                handles.push_back({U64(entry), String(U32(entry + 8)), String(U32(entry + 12))});
            }
        }
        return handles;
    }

    std::vector<DumpMemoryInfo> MemoryInfo() const
    {
        std::vector<DumpMemoryInfo> infos;
        if (const auto rva = Stream(16)) {
            for (std::uint64_t i = 0; i < U64(*rva + 8); ++i) {
                const std::uint64_t entry = *rva + U32(*rva) + i * U32(*rva + 4);
                infos.push_back({{U64(entry), U64(entry + 24)}, U32(entry + 36), U32(entry + 40)});
            }
        }
        return infos;
    }

    std::vector<std::string> UnloadedModules() const
    {
        std::vector<std::string> names;
        if (const auto rva = Stream(14)) {
            for (std::uint32_t i = 0; i < U32(*rva + 8); ++i) {
                names.push_back(String(U32(*rva + U32(*rva) + i * U32(*rva + 4) + 20)));
            }
        }
        return names;
    }

    std::vector<DumpThreadInfo> ThreadInfo() const
    {
        std::vector<DumpThreadInfo> infos;
        if (const auto rva = Stream(17)) {
            for (std::uint32_t i = 0; i < U32(*rva + 8); ++i) {
                const std::uint32_t entry = *rva + U32(*rva) + i * U32(*rva + 4);
                infos.push_back({U32(entry), U64(entry + 16), U64(entry + 56)});
            }
        }
        return infos;
    }

private:
    std::uint32_t U32(std::size_t offset) const
    {
        std::uint32_t value = 0;
        if (offset + 4 <= m_bytes.size()) {
            std::memcpy(&value, &m_bytes[offset], 4);
        }
        return value;
    }
    std::uint64_t U64(std::size_t offset) const { return U32(offset) | std::uint64_t(U32(offset + 4)) << 32; }
    std::string String(std::uint32_t rva) const
    {
        std::string text;
        for (std::uint32_t i = 0; i < U32(rva) / 2; ++i) {
            text += static_cast<char>(m_bytes.at(rva + 4 + i * 2));
        }
        return text;
    }
    std::string m_bytes;
};

std::string ProbePath(const char* folder) { return std::string(SEH_PROBES) + "/" + folder + "/fault_probe"; }

TestSupport::ChildResult RunProbe(const char* folder, const std::vector<std::string>& arguments, const fs::path& directory)
{
    std::vector<std::string> argv = {ProbePath(folder)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return TestSupport::ChildProcess(argv).WorkingDirectory(directory.string()).ErrorIntoOutput().Run();
}

TEST(MiniDumpCallback, LeavesOutUnreferencedModulesOnlyUnderTheSmallPolicy)
{
    struct Case {
        int policy;
        Platform::DWORD type;
        Platform::DWORD flags;
        int result;
        Platform::DWORD flagsAfter;
    };
    const Case cases[] = {
        {1, 0, 0x5, 1, 0x4}, {1, 0, 0x15, 1, 0x15}, {2, 0, 0x5, 1, 0x5}, {1, 1, 0x5, 1, 0x5},
        {1, 4, 0x5, 1, 0x5}, {1, 5, 0x5, 0, 0x5},
    };
    for (const Case& entry : cases) {
        Platform::MINIDUMP_CALLBACK_INPUT input = {};
        input.CallbackType = entry.type;
        Platform::MINIDUMP_CALLBACK_OUTPUT output = {};
        output.ModuleWriteFlags = entry.flags;
        void* param = reinterpret_cast<void*>(static_cast<std::intptr_t>(entry.policy));
        EXPECT_EQ(entry.result, MSWindows::MiniDumpCallback(param, &input, &output)) << entry.policy << " " << entry.type;
        EXPECT_EQ(entry.flagsAfter, output.ModuleWriteFlags) << entry.policy << " " << entry.type;
    }
    Platform::MINIDUMP_CALLBACK_OUTPUT output = {};
    Platform::MINIDUMP_CALLBACK_INPUT input = {};
    EXPECT_EQ(0, MSWindows::MiniDumpCallback(nullptr, nullptr, &output));
    EXPECT_EQ(0, MSWindows::MiniDumpCallback(nullptr, &input, nullptr));
}

TEST(MiniDump, ReplacesAnExistingFileWithANewPrivateDumpThatReadsBack)
{
    const TestSupport::TemporaryDirectory directory;
    const fs::path file = directory.Path() / "CrashMiniDump.dmp";
    std::ofstream(file) << std::string(64 << 20, 'x');
    fs::permissions(file, fs::perms::all);
    for (const char* policy : {"1", "0"}) {
        const TestSupport::ChildResult result = RunProbe("provider", {"dump", file.string(), policy}, directory.Path());
        ASSERT_TRUE(result.Exited(0)) << result;
        EXPECT_LT(fs::file_size(file), std::uintmax_t(64) << 20) << policy;
        EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(file).permissions() & fs::perms::all);
        const std::optional<DumpSummary> dump = DumpReader(file).Read();
        ASSERT_TRUE(dump.has_value()) << policy;
        const std::uint32_t tid = static_cast<std::uint32_t>(std::stoul(result.out.substr(result.out.rfind("tid ") + 4)));
        EXPECT_EQ(0xC0000005u, dump->exceptionCode);
        EXPECT_EQ(tid, dump->exceptionThread);
        EXPECT_NE(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), tid));
        EXPECT_NE(dump->modules.end(), std::find(dump->modules.begin(), dump->modules.end(), ProbePath("provider")))
            << policy;
    }
}

// A dump written by the probe with one policy, and what the probe printed about itself.
struct PolicyDump {
    TestSupport::TemporaryDirectory directory;
    TestSupport::ChildResult result;
    fs::path file;

    std::optional<DumpReader> reader;

    std::uint64_t Printed(const std::string& key) const
    {
        const std::size_t at = result.out.rfind(key + " ");
        return at == std::string::npos ? 0 : std::stoull(result.out.substr(at + key.size() + 1));
    }
    const DumpReader& Reader() const { return *reader; }
};

// One dump per policy (small, medium, full), each written by a probe of its own when a test of
// the suite first asks for it.
class PolicyDumps : public ::testing::Test {
protected:
    static void TearDownTestSuite()
    {
        for (auto& dump : s_dumps) {
            dump.reset();
        }
    }
    static const PolicyDump& Dump(int policy)
    {
        std::unique_ptr<PolicyDump>& dump = s_dumps[policy - 1];
        if (!dump) {
            dump = std::make_unique<PolicyDump>();
            dump->file = dump->directory.Path() / "CrashMiniDump.dmp";
            dump->result = RunProbe("provider", {"dump", dump->file.string(), std::to_string(policy)}, dump->directory.Path());
            dump->reader.emplace(dump->file);
        }
        return *dump;
    }

private:
    static std::unique_ptr<PolicyDump> s_dumps[3];
};

std::unique_ptr<PolicyDump> PolicyDumps::s_dumps[3];

TEST_F(PolicyDumps, StreamsFollowThePolicyAndSizesOrderAsTheLevels)
{
    struct Case {
        int policy;
        std::vector<std::uint32_t> present;
        std::vector<std::uint32_t> absent;
    };
    const std::uint32_t environment = 0x47670007;
    const Case cases[] = {
        {1, {3, 4, 5, 6, 7, 15, 0x47670009}, {9, 12, 14, 16, 17, environment}},
        {2, {3, 4, 5, 6, 12, 14, 16, 17, 0x47670009}, {9, environment}},
        {3, {3, 4, 6, 9, 12, 14, 16, 17, 0x47670009}, {5, environment}},
    };
    for (const Case& entry : cases) {
        const PolicyDump& dump = Dump(entry.policy);
        ASSERT_TRUE(dump.result.Exited(0)) << dump.result;
        const DumpReader& reader = dump.Reader();
        ASSERT_TRUE(reader.Valid()) << entry.policy;
        for (const std::uint32_t type : entry.present) {
            EXPECT_TRUE(reader.Stream(type).has_value()) << "policy " << entry.policy << " stream " << type;
        }
        for (const std::uint32_t type : entry.absent) {
            EXPECT_FALSE(reader.Stream(type).has_value()) << "policy " << entry.policy << " stream " << type;
        }
    }
    EXPECT_LT(fs::file_size(Dump(1).file), fs::file_size(Dump(2).file));
    EXPECT_LT(fs::file_size(Dump(2).file), fs::file_size(Dump(3).file));
}

TEST_F(PolicyDumps, MemoryListsHoldWhatEachPolicyAsksFor)
{
    const DumpReader& small = Dump(1).Reader();
    const std::vector<DumpThread> threads = small.Threads();
    const auto faulting = std::find_if(threads.begin(), threads.end(),
                                       [&](const DumpThread& thread) { return thread.id == Dump(1).Printed("tid"); });
    ASSERT_NE(threads.end(), faulting) << Dump(1).result;
    ASSERT_NE(0u, faulting->stack.size);
    const std::vector<MemoryRange> memory = small.Memory(5);
    EXPECT_TRUE(std::any_of(memory.begin(), memory.end(), [&](const MemoryRange& range) {
        return range.Covers(faulting->stack.start, faulting->stack.size);
    }));
    // Medium: the private heap block and the program's writable data, with their bytes.
    const DumpReader& medium = Dump(2).Reader();
    EXPECT_EQ("qorcore dump marker", medium.MemoryAt(Dump(2).Printed("heap"), 19)) << Dump(2).result;
    EXPECT_EQ("qorcore data marker", medium.MemoryAt(Dump(2).Printed("data"), 19)) << Dump(2).result;
    // Full: both in the 64-bit list.
    const std::vector<MemoryRange> full = Dump(3).Reader().Memory(9);
    for (const char* key : {"heap", "data"}) {
        EXPECT_TRUE(std::any_of(full.begin(), full.end(), [&](const MemoryRange& range) {
            return range.Covers(Dump(3).Printed(key), 19);
        })) << key;
    }
}

TEST_F(PolicyDumps, HandleDataNamesTheOpenFileAndMemoryInfoCoversTheStack)
{
    const DumpReader& medium = Dump(2).Reader();
    const std::string opened = fs::canonical(Dump(2).directory.Path() / "open-file.txt").string();
    const std::vector<DumpHandle> handles = medium.Handles();
    EXPECT_TRUE(std::any_of(handles.begin(), handles.end(), [&](const DumpHandle& handle) {
        return handle.type == "File" && handle.object == opened;
    })) << opened;
    EXPECT_TRUE(std::any_of(handles.begin(), handles.end(), [](const DumpHandle& handle) { return handle.handle == 1; }));
    const std::vector<DumpThread> threads = medium.Threads();
    ASSERT_FALSE(threads.empty());
    const std::vector<DumpMemoryInfo> infos = medium.MemoryInfo();
    const auto stack = std::find_if(infos.begin(), infos.end(), [&](const DumpMemoryInfo& info) {
        return info.range.Covers(threads.front().rsp, 8);
    });
    ASSERT_NE(infos.end(), stack);
    EXPECT_EQ(0x04u, stack->protect);
    EXPECT_EQ(0x20000u, stack->type);
    EXPECT_TRUE(std::any_of(infos.begin(), infos.end(), [&](const DumpMemoryInfo& info) {
        return info.range.Covers(threads.front().rip, 1) && info.protect == 0x20 && info.type == 0x1000000;
    }));
}

TEST_F(PolicyDumps, ThreadInfoGivesEachThreadInFileTimeUnits)
{
    // 2020-01-01 as a file time, and the dump's own time.
    const std::uint64_t year2020 = 132223104000000000ull;
    const DumpReader& reader = Dump(2).Reader();
    const std::uint64_t written = 116444736000000000ull + std::uint64_t(reader.TimeDateStamp() + 1) * 10000000;
    const std::vector<DumpThreadInfo> infos = reader.ThreadInfo();
    const std::vector<DumpThread> threads = reader.Threads();
    ASSERT_EQ(threads.size(), infos.size()) << Dump(2).result;
    for (std::size_t i = 0; i < infos.size(); ++i) {
        EXPECT_EQ(threads[i].id, infos[i].id);
        EXPECT_GT(infos[i].createTime, year2020);
        EXPECT_LE(infos[i].createTime, written);
        EXPECT_NE(0u, infos[i].affinity);
    }
}

TEST_F(PolicyDumps, SmallDumpDropsAModuleNoStackRefersTo)
{
    struct Case {
        int policy;
        bool kept;
    };
    for (const Case entry : {Case{1, false}, Case{2, true}}) {
        ASSERT_TRUE(Contains(Dump(entry.policy).result.out, "module loaded")) << Dump(entry.policy).result;
        const std::optional<DumpSummary> dump = Dump(entry.policy).Reader().Read();
        ASSERT_TRUE(dump.has_value());
        const auto has = [&](const std::string& name) {
            return std::find(dump->modules.begin(), dump->modules.end(), name) != dump->modules.end();
        };
        EXPECT_EQ(entry.kept, has(DUMP_MODULE)) << entry.policy;
        EXPECT_TRUE(has(ProbePath("provider"))) << entry.policy;
    }
}

TEST_F(PolicyDumps, UnloadedModulesListTheModuleThatWentAway)
{
    ASSERT_TRUE(Contains(Dump(2).result.out, "unloaded yes")) << Dump(2).result;
    const DumpReader& reader = Dump(2).Reader();
    const std::string path = fs::canonical(fs::path(UNLOADED_MODULE).parent_path()).string() + "/" +
                             fs::path(UNLOADED_MODULE).filename().string();
    EXPECT_EQ(std::vector<std::string>{path}, reader.UnloadedModules());
    const std::vector<std::string> modules = reader.Read()->modules;
    EXPECT_EQ(modules.end(), std::find(modules.begin(), modules.end(), UNLOADED_MODULE));
}

TEST_F(PolicyDumps, OtherThreadsComeWithTheirRegistersAndStacks)
{
    for (const int policy : {1, 2}) {
        const std::vector<DumpThread> threads = Dump(policy).Reader().Threads();
        const auto blocked = std::find_if(threads.begin(), threads.end(), [&](const DumpThread& thread) {
            return thread.id == Dump(policy).Printed("blocked");
        });
        ASSERT_NE(threads.end(), blocked) << Dump(policy).result;
        EXPECT_NE(0u, blocked->stack.size) << policy;
        EXPECT_TRUE(blocked->stack.Covers(blocked->rsp, 8)) << policy;
        EXPECT_NE(Dump(policy).Printed("tid"), blocked->id);
        const std::vector<DumpMemoryInfo> infos = Dump(policy).Reader().MemoryInfo();
        EXPECT_EQ(policy != 1, std::any_of(infos.begin(), infos.end(), [&](const DumpMemoryInfo& info) {
            return info.range.Covers(blocked->rip, 1) && (info.protect == 0x20 || info.protect == 0x40);
        })) << policy;
    }
}

// The writer's calls to a callback that leaves out one thread and one module.
struct CallbackLog {
    std::uint32_t droppedThread;
    std::string droppedModule;
    std::vector<std::pair<Platform::DWORD, std::uint32_t>> threadCalls;
    std::vector<std::pair<Platform::DWORD, std::string>> moduleCalls;
};

Platform::BOOL LoggingCallback(void* param, const Platform::MINIDUMP_CALLBACK_INPUT* input,
                               Platform::MINIDUMP_CALLBACK_OUTPUT*)
{
    auto& log = *static_cast<CallbackLog*>(param);
    if (input->CallbackType == Platform::kThreadCallback || input->CallbackType == Platform::kIncludeThreadCallback) {
        log.threadCalls.emplace_back(input->CallbackType, input->ThreadId);
        return input->ThreadId == log.droppedThread ? Platform::kFALSE : Platform::kTRUE;
    }
    log.moduleCalls.emplace_back(input->CallbackType, input->Module.FullPath);
    return log.droppedModule == input->Module.FullPath ? Platform::kFALSE : Platform::kTRUE;
}

TEST(MiniDumpWriter, AsksTheCallbackAboutEachThreadAndModuleAndLeavesOutWhatItRefuses)
{
    const fs::path provider = fs::read_symlink("/proc/self/exe").parent_path() / "libQorDebugHelp.so";
    void* module = dlopen(provider.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, module) << dlerror();
    const auto write = reinterpret_cast<Platform::MiniDumpWriteDumpFunction>(dlsym(module, "MiniDumpWriteDump"));
    ASSERT_NE(nullptr, write);
    std::mutex mutex;
    std::condition_variable changed;
    std::uint32_t other = 0;
    bool done = false;
    std::thread waiting([&] {
        std::unique_lock<std::mutex> lock(mutex);
        other = Platform::CurrentThreadId();
        changed.notify_all();
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return other != 0; });
    }
    const TestSupport::TemporaryDirectory directory;
    CallbackLog log = {other, provider.string(), {}, {}};
    Platform::CONTEXT context = {};
    Platform::RtlCaptureContext(&context);
    Platform::EXCEPTION_RECORD record = {};
    record.ExceptionCode = 0xC0000005;
    Platform::EXCEPTION_POINTERS pointers = {&record, &context};
    Platform::MINIDUMP_EXCEPTION_INFORMATION exception = {Platform::CurrentThreadId(), &pointers, Platform::kTRUE};
    Platform::MINIDUMP_CALLBACK_INFORMATION callback = {&LoggingCallback, &log};
    Platform::DumpFile file((directory.Path() / "callback.dmp").string());
    EXPECT_EQ(Platform::kTRUE, write(nullptr, 0, file.Handle(), 0, &exception, nullptr, &callback));
    file.Close();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    changed.notify_all();
    waiting.join();
    dlclose(module);

    const std::optional<DumpSummary> dump = DumpReader(directory.Path() / "callback.dmp").Read();
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), other));
    EXPECT_EQ(exception.ThreadId, dump->exceptionThread);
    EXPECT_NE(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), exception.ThreadId));
    // Include-thread first; the thread callback only for a thread it let in.
    EXPECT_NE(log.threadCalls.end(), std::find(log.threadCalls.begin(), log.threadCalls.end(),
                                               std::make_pair(Platform::kIncludeThreadCallback, other)));
    EXPECT_EQ(log.threadCalls.end(), std::find(log.threadCalls.begin(), log.threadCalls.end(),
                                               std::make_pair(Platform::kThreadCallback, other)));
    EXPECT_NE(log.threadCalls.end(), std::find(log.threadCalls.begin(), log.threadCalls.end(),
                                               std::make_pair(Platform::kThreadCallback, exception.ThreadId)));
    EXPECT_EQ(dump->modules.end(), std::find(dump->modules.begin(), dump->modules.end(), provider.string()));
    EXPECT_EQ(log.moduleCalls.end(), std::find(log.moduleCalls.begin(), log.moduleCalls.end(),
                                               std::make_pair(Platform::kModuleCallback, provider.string())));
    for (const std::string& name : dump->modules) {
        for (const Platform::DWORD type : {Platform::kIncludeModuleCallback, Platform::kModuleCallback}) {
            EXPECT_NE(log.moduleCalls.end(),
                      std::find(log.moduleCalls.begin(), log.moduleCalls.end(), std::make_pair(type, name)))
                << type << " " << name;
        }
    }
}

TEST(MiniDump, MissingDirectoryGivesTheWarningAndNoFile)
{
    const TestSupport::TemporaryDirectory directory;
    const fs::path file = directory.Path() / "missing" / "CrashMiniDump.dmp";
    const TestSupport::ChildResult result = RunProbe("provider", {"dump", file.string(), "1"}, directory.Path());
    EXPECT_TRUE(result.Exited(0)) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Microsoft.DebugHelp] Failed to create minidump file named:\n\n" +
                                         file.string() + "\n\nwith the following error:\n\nNo such file or directory\n"))
        << result;
    EXPECT_FALSE(fs::exists(directory.Path() / "missing"));
}

TEST(UnhandledFault, WithProviderWritesTheDumpOfTheFaultingThread)
{
    const TestSupport::TemporaryDirectory directory;
    const TestSupport::ChildResult result = RunProbe("provider", {"unhandled"}, directory.Path());
    EXPECT_TRUE(result.Exited(255)) << result;
    EXPECT_TRUE(Contains(result.out, "Fatal unhandled error")) << result;
    std::vector<fs::path> dumps;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory.Path())) {
        if (entry.path().filename() == "CrashMiniDump.dmp") {
            dumps.push_back(entry.path());
        }
    }
    ASSERT_EQ(1u, dumps.size()) << result;
    const std::optional<DumpSummary> dump = DumpReader(dumps.front()).Read();
    ASSERT_TRUE(dump.has_value());
    EXPECT_EQ(0xC0000005u, dump->exceptionCode);
    EXPECT_NE(dump->threads.end(), std::find(dump->threads.begin(), dump->threads.end(), dump->exceptionThread));
}

// The fatal-error directory cannot be made under a base path in /proc, so the fallback directory
// is made beside the program: a copy of the probe and the provider in the test's own directory.
const char* const kUncreatableBase = "/proc/qorcore-none/";

TEST(UnhandledFault, FaultWhileTheFirstDumpIsWrittenIsHaltedAsRecursion)
{
    const TestSupport::TemporaryDirectory directory;
    const fs::path program = directory.Path() / "fault_probe";
    fs::copy_file(ProbePath("provider"), program);
    fs::copy_file(std::string(SEH_PROBES) + "/provider/libQorDebugHelp.so", directory.Path() / "libQorDebugHelp.so");
    const TestSupport::ChildResult result =
        TestSupport::ChildProcess({program.string(), "unhandled", kUncreatableBase, "fault"})
            .WorkingDirectory(directory.Path().string())
            .ErrorIntoOutput()
            .Run();
    EXPECT_TRUE(result.Exited(255)) << result;
    EXPECT_TRUE(Contains(result.out, "warning: [Qor.Core.QorUnhandledExceptionFilter] Potential infinite error recursion "
                                     "was halted in QorUnhandledExceptionFilter after it was reentered 2 times\n"))
        << result;
    EXPECT_TRUE(Contains(result.out, "Fatal unhandled error")) << result;
}

} // namespace
