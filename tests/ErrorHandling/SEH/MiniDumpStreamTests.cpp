// MiniDumpStreamTests.cpp - the streams of dumps written by the probe with each policy.
#include "DumpReader.h"
#include "TestSupport/Files.h"
#include "TestSupport/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace SehTests;
using TestSupport::Contains;

namespace {

// A dump written by the probe with one policy, and what the probe printed about itself.
struct PolicyDump {
    // Declared first and so destroyed last, after the reader and the result.
    TestSupport::TemporaryDirectory directory;
    TestSupport::ChildResult result;
    fs::path file;

    // Filled only after the probe has run, because DumpReader loads the file in its constructor.
    std::optional<DumpReader> reader;

    // Finds the last "key number" in the output. For "heap 94" it skips the key and the space, 5
    // characters, and stoull stops at the first character that is no digit. A key that was not
    // printed gives 0.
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
    // Static dumps would otherwise keep their directories until the process exits.
    static void TearDownTestSuite()
    {
        for (auto& dump : s_dumps) {
            dump.reset();
        }
    }
    // Policies run from 1 to 3 and map to slots 0 to 2; another number would index outside the
    // array. The reference stays valid until the suite is torn down.
    static const PolicyDump& Dump(int policy)
    {
        std::unique_ptr<PolicyDump>& dump = s_dumps[policy - 1];
        if (!dump) {
            dump = std::make_unique<PolicyDump>();
            dump->file = dump->directory.Path() / "CrashMiniDump.dmp";
            // The order matters: the directory exists once the PolicyDump is made, the probe then
            // writes the file, and only then can the reader load it. The probe's result is not
            // checked here, so each test prints or asserts it.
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
    // Policy 3 carries the 64-bit memory list (9) in place of the 32-bit one (5), and the
    // environment stream is expected in none of them. Streams that are in neither list of a case
    // are not checked.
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
    // The probe prints its faulting thread's id. Had it printed none, Printed gives 0 and the
    // search is expected to find nothing, which the assertion below reports with the probe's
    // output.
    const auto faulting = std::find_if(threads.begin(), threads.end(),
                                       [&](const DumpThread& thread) { return thread.id == Dump(1).Printed("tid"); });
    ASSERT_NE(threads.end(), faulting) << Dump(1).result;
    // An empty stack range would be covered by a range that merely touches its address, so the
    // check below would be too weak.
    ASSERT_NE(0u, faulting->stack.size);
    const std::vector<MemoryRange> memory = small.Memory(5);
    // The whole stack must lie within a single range; two adjoining ranges would not pass.
    EXPECT_TRUE(std::any_of(memory.begin(), memory.end(), [&](const MemoryRange& range) {
        return range.Covers(faulting->stack.start, faulting->stack.size);
    }));
    // Medium: the private heap block and the program's writable data, with their bytes.
    const DumpReader& medium = Dump(2).Reader();
    // The probe prints the addresses of its two markers, and 19 is the length of each marker text.
    // An address no range covers gives an empty string, which fails the comparison.
    EXPECT_EQ("qorcore dump marker", medium.MemoryAt(Dump(2).Printed("heap"), 19)) << Dump(2).result;
    EXPECT_EQ("qorcore data marker", medium.MemoryAt(Dump(2).Printed("data"), 19)) << Dump(2).result;
    // Full: both in the 64-bit list.
    const std::vector<MemoryRange> full = Dump(3).Reader().Memory(9);
    for (const char* key : {"heap", "data"}) {
        // MemoryAt reads only list 5, so for the full dump the check is on coverage and not on the
        // bytes.
        EXPECT_TRUE(std::any_of(full.begin(), full.end(), [&](const MemoryRange& range) {
            return range.Covers(Dump(3).Printed(key), 19);
        })) << key;
    }
}

TEST_F(PolicyDumps, HandleDataNamesTheOpenFileAndMemoryInfoCoversTheStack)
{
    const DumpReader& medium = Dump(2).Reader();
    // The path is resolved because the dump is expected to name the file without symbolic links.
    // canonical throws if the file is not there, so the probe has to leave it behind.
    const std::string opened = fs::canonical(Dump(2).directory.Path() / "open-file.txt").string();
    const std::vector<DumpHandle> handles = medium.Handles();
    EXPECT_TRUE(std::any_of(handles.begin(), handles.end(), [&](const DumpHandle& handle) {
        return handle.type == "File" && handle.object == opened;
    })) << opened;
    EXPECT_TRUE(std::any_of(handles.begin(), handles.end(), [](const DumpHandle& handle) { return handle.handle == 1; }));
    const std::vector<DumpThread> threads = medium.Threads();
    ASSERT_FALSE(threads.empty());
    const std::vector<DumpMemoryInfo> infos = medium.MemoryInfo();
    // The stack's region is looked up through the first thread's stack pointer, so this also fails
    // if the thread has no context and rsp is 0.
    const auto stack = std::find_if(infos.begin(), infos.end(), [&](const DumpMemoryInfo& info) {
        return info.range.Covers(threads.front().rsp, 8);
    });
    ASSERT_NE(infos.end(), stack);
    EXPECT_EQ(0x04u, stack->protect);
    EXPECT_EQ(0x20000u, stack->type);
    EXPECT_TRUE(std::any_of(infos.begin(), infos.end(), [&](const DumpMemoryInfo& info) {
        // The code at rip must lie in a region whose protection and type both differ from the
        // stack's: 0x20 and 0x1000000 against 0x04 and 0x20000.
        return info.range.Covers(threads.front().rip, 1) && info.protect == 0x20 && info.type == 0x1000000;
    }));
}

TEST_F(PolicyDumps, ThreadInfoGivesEachThreadInFileTimeUnits)
{
    // 2020-01-01 as a file time, and the dump's own time.
    const std::uint64_t year2020 = 132223104000000000ull;
    const DumpReader& reader = Dump(2).Reader();
    // The stamp has whole seconds, so one is added: a thread created at 100.7 s in a dump stamped
    // 100 still passes against 101.
    const std::uint64_t written = 116444736000000000ull + std::uint64_t(reader.TimeDateStamp() + 1) * 10000000;
    const std::vector<DumpThreadInfo> infos = reader.ThreadInfo();
    const std::vector<DumpThread> threads = reader.Threads();
    // Equal sizes are asserted first because the loop indexes both lists in step and expects the
    // same thread order.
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
        // The probe must have loaded the module, or its absence from the small dump would prove
        // nothing.
        ASSERT_TRUE(Contains(Dump(entry.policy).result.out, "module loaded")) << Dump(entry.policy).result;
        const std::optional<DumpSummary> dump = Dump(entry.policy).Reader().Read();
        ASSERT_TRUE(dump.has_value());
        const auto has = [&](const std::string& name) {
            return std::find(dump->modules.begin(), dump->modules.end(), name) != dump->modules.end();
        };
        EXPECT_EQ(entry.kept, has(DUMP_MODULE)) << entry.policy;
        // The program itself stays listed under both policies, so a module list that came out
        // empty can't pass as a dropped module.
        EXPECT_TRUE(has(ProbePath("provider"))) << entry.policy;
    }
}

TEST_F(PolicyDumps, UnloadedModulesListTheModuleThatWentAway)
{
    ASSERT_TRUE(Contains(Dump(2).result.out, "unloaded yes")) << Dump(2).result;
    const DumpReader& reader = Dump(2).Reader();
    // Only the folder is resolved and the file name is added as given, so a link at the module's
    // own name is not followed.
    const std::string path = fs::canonical(fs::path(UNLOADED_MODULE).parent_path()).string() + "/" +
                             fs::path(UNLOADED_MODULE).filename().string();
    // Comparing the whole list also fails on a second unloaded module or a duplicate entry.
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
        // The saved stack pointer has to fall inside the saved stack memory, which shows that
        // registers and stack belong to the same thread.
        EXPECT_TRUE(blocked->stack.Covers(blocked->rsp, 8)) << policy;
        EXPECT_NE(Dump(policy).Printed("tid"), blocked->id);
        const std::vector<DumpMemoryInfo> infos = Dump(policy).Reader().MemoryInfo();
        // The small dump has no memory information stream, so the list is empty and any_of gives
        // false, as expected for policy 1. For policy 2 the blocked thread's code must be found,
        // with either of two protections accepted.
        EXPECT_EQ(policy != 1, std::any_of(infos.begin(), infos.end(), [&](const DumpMemoryInfo& info) {
            return info.range.Covers(blocked->rip, 1) && (info.protect == 0x20 || info.protect == 0x40);
        })) << policy;
    }
}


} // namespace
