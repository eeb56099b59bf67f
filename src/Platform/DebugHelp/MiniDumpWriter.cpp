// MiniDumpWriter.cpp - MiniDumpWriteDump: a minidump of this process, its streams chosen by the dump
// type, with the Linux streams.
#include "Platform/DebugHelp/DumpBuffer.h"
#include "Platform/DebugHelp/DumpMemory.h"
#include "Platform/DebugHelp/DumpProcessStreams.h"
#include "Platform/DebugHelp/ThreadCapture.h"
#include "Platform/DebugHelpApi.h"
#include "Platform/DescriptorIO.h"
#include "Platform/DumpFile.h"
#include "Platform/MiniDumpTypes.h"

#include <algorithm>
#include <array>
#include <cpuid.h>
#include <link.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace Qor::Platform;
using namespace Qor::DebugHelp;

namespace {

// Builds a minidump of the running process in one memory buffer and writes it to the given handle
// at the end. MiniDumpWriteDump reads the mappings, captures the threads and lets the callback
// drop some of them. Contexts and stacks are appended first, because the thread list, the
// exception stream and the memory streams refer to them by location. The ranges of the modules
// that were kept are then passed on to the memory streams and the memory information.
constexpr std::uint32_t kContextSize = 1232;
constexpr DWORD kContextFlagsAmd64 = 0x10001F;

struct Module {
    std::string path;
    std::uint64_t base;
    std::uint32_t size;
};

// Fills a zeroed record at the fixed offsets of the x64 CONTEXT layout, so fields that are not set
// here read as zero. The returned location is what the thread list and the exception stream store.
DumpLocation AppendContext(DumpBuffer& dump, const CONTEXT& context)
{
    std::array<std::uint8_t, kContextSize> record = {};
    auto put = [&record](std::size_t offset, const auto& value) { std::memcpy(&record[offset], &value, sizeof value); };
    put(48, kContextFlagsAmd64);
    put(52, context.MxCsr);
    put(68, context.EFlags);
    // The order is that of the CONTEXT layout, with Rcx and Rdx before Rbx, and must not change.
    // The 17 registers of 8 bytes run from offset 120 to 256, exactly where the floating-point
    // area starts.
    const DWORD64 registers[] = {context.Rax, context.Rcx, context.Rdx, context.Rbx, context.Rsp, context.Rbp,
                                 context.Rsi, context.Rdi, context.R8,  context.R9,  context.R10, context.R11,
                                 context.R12, context.R13, context.R14, context.R15, context.Rip};
    std::memcpy(&record[120], registers, sizeof registers);
    std::memcpy(&record[256], context.FltSave, sizeof context.FltSave);
    dump.Align(16);
    return {kContextSize, dump.AppendBytes(record.data(), record.size())};
}

// Each thread's context and stack bytes in the dump; empty locations for a thread without them.
struct ThreadRecord {
    DumpLocation context = {0, 0};
    DumpLocation stack = {0, 0};
};

// The result runs parallel to the threads: records[i] belongs to threads[i], and later code relies
// on that index. A thread without a context keeps both locations empty, even if it has stack
// bytes.
std::vector<ThreadRecord> AppendThreads(DumpBuffer& dump, const std::vector<ThreadState>& threads)
{
    std::vector<ThreadRecord> records(threads.size());
    for (std::size_t i = 0; i < threads.size(); ++i) {
        if (!threads[i].hasContext) {
            continue;
        }
        records[i].context = AppendContext(dump, threads[i].context);
        if (!threads[i].stack.empty()) {
            dump.Align(16);
            records[i].stack = {static_cast<std::uint32_t>(threads[i].stack.size()),
                                dump.AppendBytes(threads[i].stack.data(), threads[i].stack.size())};
        }
    }
    return records;
}

void AddThreadList(DumpBuffer& dump, const std::vector<ThreadState>& threads, const std::vector<ThreadRecord>& records)
{
    dump.Align(4);
    // The count opens the stream, and its position serves as the start of the stream.
    const std::uint32_t rva = dump.Append(static_cast<std::uint32_t>(threads.size()));
    for (std::size_t i = 0; i < threads.size(); ++i) {
        const std::uint32_t header[4] = {threads[i].id, 0, 0, 0};
        dump.Append(header);
        dump.Append(std::uint64_t(0));
        // Without stored stack bytes the start address is written as 0 too, so the record
        // describes no memory range.
        dump.Append(records[i].stack.size != 0 ? threads[i].stackStart : std::uint64_t(0));
        dump.Append(records[i].stack);
        dump.Append(records[i].context);
    }
    // The size is everything appended since the count, so nothing foreign may be appended in
    // between.
    dump.AddStream(kThreadListStream, {dump.Size() - rva, rva});
}

// Asks the callback, when there is one, about a thread or a module; false leaves it out.
bool Ask(MINIDUMP_CALLBACK_INFORMATION* callback, DWORD type, MINIDUMP_CALLBACK_INPUT input,
         MINIDUMP_CALLBACK_OUTPUT& output)
{
    // The input is a by-value copy, so the caller's structure stays unchanged between two
    // questions.
    input.ProcessId = static_cast<DWORD>(::getpid());
    input.CallbackType = type;
    return callback == nullptr || callback->CallbackRoutine == nullptr ||
           callback->CallbackRoutine(callback->CallbackParam, &input, &output) != kFALSE;
}

// The threads the include-thread and thread callbacks keep.
std::vector<ThreadState> KeepThreads(std::vector<ThreadState> threads, MINIDUMP_CALLBACK_INFORMATION* callback)
{
    std::vector<ThreadState> kept;
    for (ThreadState& thread : threads) {
        MINIDUMP_CALLBACK_INPUT input = {};
        input.ThreadId = thread.id;
        MINIDUMP_CALLBACK_OUTPUT output = {};
        // The second question is asked only if the first one kept the thread.
        if (Ask(callback, kIncludeThreadCallback, input, output) && Ask(callback, kThreadCallback, input, output)) {
            kept.push_back(std::move(thread));
        }
    }
    return kept;
}

// Called by dl_iterate_phdr for each loaded object. The module spans its lowest to its highest
// loadable address, gaps included: segments at 0 of size 0x1000 and at 0x3000 of size 0x500 give a
// size of 0x3500.
int CollectModule(dl_phdr_info* info, std::size_t, void* data)
{
    // With no loadable segment, low stays at the maximum and high at 0, so the check below drops
    // the object.
    std::uint64_t low = ~std::uint64_t(0), high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD) {
            low = std::min<std::uint64_t>(low, header.p_vaddr);
            high = std::max<std::uint64_t>(high, header.p_vaddr + header.p_memsz);
        }
    }
    std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    // The loader reports the main program with an empty name, so its path comes from the /proc
    // link. readlink adds no terminating zero, which is why the string is built with the length.
    if (path.empty()) {
        char buffer[4096];
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
        path = length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : "";
    }
    if (high > low && !path.empty()) {
        static_cast<std::vector<Module>*>(data)->push_back(
            {path, info->dlpi_addr + low, static_cast<std::uint32_t>(high - low)});
    }
    // A value other than 0 would end the iteration early.
    return 0;
}

// Treats stack words as possible addresses; a plain number that happens to fall in the module's
// range counts as well. The end of the range is exclusive.
bool Referenced(const Module& module, const std::vector<ThreadState>& threads)
{
    bool found = false;
    for (const ThreadState& thread : threads) {
        ForEachStackWord(thread.stack, [&](std::uint64_t word) {
            found = found || (word >= module.base && word < module.base + module.size);
        });
    }
    return found;
}

// Every loaded module the callback keeps; with the memory scan, modules the thread stacks refer to
// are marked as referenced first. Returns the ranges of the modules kept.
std::vector<ModuleRange> AddModuleList(DumpBuffer& dump, DWORD dumpType, const std::vector<ThreadState>& threads,
                                       MINIDUMP_CALLBACK_INFORMATION* callback)
{
    std::vector<Module> modules;
    ::dl_iterate_phdr(&CollectModule, &modules);
    // Holds pointers into the modules vector, which must not grow or be reordered from here on.
    std::vector<std::pair<const Module*, std::uint32_t>> kept;
    for (const Module& module : modules) {
        MINIDUMP_CALLBACK_INPUT input = {};
        input.Module = {module.path.c_str(), module.base, module.size};
        MINIDUMP_CALLBACK_OUTPUT output = {};
        if (!Ask(callback, kIncludeModuleCallback, input, output)) {
            continue;
        }
        // Set after the first question and before the second, so the module callback sees the
        // proposed flags and can drop the module by clearing the write flag.
        output.ModuleWriteFlags = kModuleWriteModule;
        if ((dumpType & kScanMemory) != 0 && Referenced(module, threads)) {
            output.ModuleWriteFlags |= kModuleReferencedByMemory;
        }
        if (Ask(callback, kModuleCallback, input, output) && (output.ModuleWriteFlags & kModuleWriteModule) != 0) {
            // The names are appended here, ahead of the list, because the module records must
            // follow their count without a gap.
            kept.emplace_back(&module, dump.AppendString(module.path));
        }
    }
    dump.Align(4);
    const std::uint32_t rva = dump.Append(static_cast<std::uint32_t>(kept.size()));
    std::vector<ModuleRange> ranges;
    for (const auto& [module, name] : kept) {
        ranges.emplace_back(module->base, module->base + module->size);
        const std::uint32_t head[4] = {module->size, 0, 0, name};
        // These 21 zero words stand for the version information, two empty data locations and
        // reserved fields. With the 8-byte base and the 16-byte head they make the 108 bytes of a
        // module record.
        const std::uint32_t rest[13 + 4 + 4] = {};
        dump.Append(module->base);
        dump.Append(head);
        dump.Append(rest);
    }
    dump.AddStream(kModuleListStream, {dump.Size() - rva, rva});
    return ranges;
}

void AddException(DumpBuffer& dump, const MINIDUMP_EXCEPTION_INFORMATION& exception, DumpLocation context)
{
    const EXCEPTION_RECORD& record = *exception.ExceptionPointers->ExceptionRecord;
    dump.Align(8);
    const std::uint32_t rva = dump.Append(exception.ThreadId);
    dump.Append(std::uint32_t(0));
    dump.Append(record.ExceptionCode);
    dump.Append(record.ExceptionFlags);
    // The link to a nested exception record is written as null.
    dump.Append(std::uint64_t(0));
    dump.Append(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress)));
    // Limited to the size of the parameter array, so a reader never counts past it.
    dump.Append(std::min<DWORD>(record.NumberParameters, kEXCEPTION_MAXIMUM_PARAMETERS));
    dump.Append(std::uint32_t(0));
    // The whole array is written whatever the count is, since the record has a fixed length.
    for (const std::uintptr_t parameter : record.ExceptionInformation) {
        dump.Append(static_cast<std::uint64_t>(parameter));
    }
    dump.Append(context);
    dump.AddStream(kExceptionStream, {dump.Size() - rva, rva});
}

void AddSystemInfo(DumpBuffer& dump)
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    __get_cpuid(0, &eax, &ebx, &ecx, &edx);
    // CPUID leaf 0 returns the vendor text in the order EBX, EDX, ECX.
    const std::uint32_t vendor[3] = {ebx, edx, ecx};
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    utsname name = {};
    ::uname(&name);
    // Appended before the stream starts; the record holds only the position of this string.
    const std::uint32_t csd = dump.AppendString(std::string(name.sysname) + " " + name.release + " " + name.version +
                                                " " + name.machine);
    unsigned int major = 0, minor = 0, build = 0;
    // A release such as 6.8.0-45-generic gives 6, 8 and 0; parts that cannot be parsed keep their
    // 0.
    std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build);
    dump.Align(4);
    const std::uint32_t rva = dump.Append(std::uint16_t(9));
    dump.Append(static_cast<std::uint16_t>((eax >> 8) & 0xF));
    // The model goes in the high byte and the stepping in the low one: an eax of 0x906EA gives
    // family 6 above and 0x0E0A here.
    dump.Append(static_cast<std::uint16_t>(((eax >> 4) & 0xF) << 8 | (eax & 0xF)));
    // The field is a single byte, so larger processor counts are written as 255.
    dump.Append(static_cast<std::uint8_t>(std::min<long>(::sysconf(_SC_NPROCESSORS_ONLN), 255)));
    dump.Append(std::uint8_t(1));
    const std::uint32_t version[5] = {major, minor, build, 0x8201, csd};
    dump.Append(version);
    dump.Append(std::uint32_t(0));
    dump.Append(vendor);
    const std::uint32_t features[3] = {eax, edx, 0};
    dump.Append(features);
    dump.AddStream(kSystemInfoStream, {dump.Size() - rva, rva});
}

void AddMiscInfo(DumpBuffer& dump)
{
    // The first word is the size of the record itself, six words of 4 bytes.
    const std::uint32_t misc[6] = {24, 1, static_cast<std::uint32_t>(::getpid()), 0, 0, 0};
    dump.Align(4);
    dump.AddStream(kMiscInfoStream, {sizeof misc, dump.Append(misc)});
}

// The Linux streams; the environment is never written.
void AddLinuxStreams(DumpBuffer& dump)
{
    dump.AddFileStream(kLinuxCpuInfoStream, "/proc/cpuinfo");
    dump.AddFileStream(kLinuxProcStatusStream, "/proc/self/status");
    dump.AddFileStream(kLinuxLsbReleaseStream, "/etc/os-release");
    dump.AddFileStream(kLinuxCmdLineStream, "/proc/self/cmdline");
    dump.AddFileStream(kLinuxAuxvStream, "/proc/self/auxv");
    dump.AddFileStream(kLinuxMapsStream, "/proc/self/maps");
}

void AddOptionalStreams(DumpBuffer& dump, DWORD dumpType, const std::vector<Mapping>& mappings,
                        const std::vector<ModuleRange>& modules, const std::vector<ThreadState>& threads)
{
    if ((dumpType & kWithHandleData) != 0) {
        AddHandleData(dump);
    }
    if ((dumpType & kWithUnloadedModules) != 0) {
        AddUnloadedModuleList(dump, UnloadedModules());
    }
    if ((dumpType & kWithFullMemoryInfo) != 0) {
        AddMemoryInfoList(dump, mappings, modules);
    }
    if ((dumpType & kWithThreadInfo) != 0) {
        // Taken from the threads that were kept, so one the callback left out does not turn up
        // here either.
        std::vector<std::uint32_t> ids;
        for (const ThreadState& thread : threads) {
            ids.push_back(thread.id);
        }
        AddThreadInfoList(dump, ids);
    }
}

} // namespace

extern "C" {

// Dumps the calling process whatever the first two arguments say, and ignores the user streams.
// The exception information is required, and its context and exception records must both be set,
// because they are dereferenced below.
__attribute__((visibility("default"))) BOOL MiniDumpWriteDump(HANDLE, DWORD, HANDLE file, DWORD dumpType,
                                                              MINIDUMP_EXCEPTION_INFORMATION* exception,
                                                              MINIDUMP_USER_STREAM_INFORMATION*,
                                                              MINIDUMP_CALLBACK_INFORMATION* callback)
{
    if (file == nullptr || exception == nullptr || exception->ExceptionPointers == nullptr) {
        return kFALSE;
    }
    // No C++ exception may leave this C interface; a failed allocation, for example, becomes
    // kFALSE.
    try {
        DumpBuffer dump;
        const std::vector<Mapping> mappings = ReadMappings();
        const std::vector<ThreadState> threads =
            KeepThreads(CaptureThreads(*exception->ExceptionPointers->ContextRecord, mappings), callback);
        const std::vector<ThreadRecord> records = AppendThreads(dump, threads);
        AddSystemInfo(dump);
        AddMiscInfo(dump);
        AddThreadList(dump, threads, records);
        const std::vector<ModuleRange> modules = AddModuleList(dump, dumpType, threads, callback);
        const auto faulting = std::find_if(threads.begin(), threads.end(),
                                           [exception](const ThreadState& thread) { return thread.id == exception->ThreadId; });
        // The position in the thread vector also selects the context record. If the callback
        // dropped the faulting thread, the exception stream gets an empty location.
        AddException(dump, *exception,
                     faulting != threads.end() ? records[faulting - threads.begin()].context : DumpLocation{0, 0});
        std::vector<StackMemory> stacks;
        for (std::size_t i = 0; i < threads.size(); ++i) {
            if (records[i].stack.size != 0) {
                // Stores a pointer to the thread's stack bytes, so the thread vector must stay
                // alive and unchanged while the memory streams are added. The location tells where
                // those bytes already are in the dump.
                stacks.push_back({threads[i].stackStart, &threads[i].stack, records[i].stack});
            }
        }
        AddMemoryStreams(dump, dumpType, mappings, modules, stacks);
        AddOptionalStreams(dump, dumpType, mappings, modules, threads);
        AddLinuxStreams(dump);
        // Comes after the last stream and before the bytes are taken.
        dump.Finish();
        const std::vector<std::uint8_t>& bytes = dump.Bytes();
        // A short write counts as failure, though part of the dump may already be in the file.
        return WriteAll(DescriptorOfHandle(file), bytes.data(), bytes.size()) == bytes.size() ? kTRUE : kFALSE;
    } catch (...) {
        return kFALSE;
    }
}

} // extern "C"
