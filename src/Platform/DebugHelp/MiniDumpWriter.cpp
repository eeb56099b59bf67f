// MiniDumpWriter.cpp - MiniDumpWriteDump: a minidump of this process with the Linux streams.
#include "Platform/DebugHelp/DumpBuffer.h"
#include "Platform/DebugHelpApi.h"
#include "Platform/DumpFile.h"
#include "Platform/MiniDumpTypes.h"
#include "Platform/StackBounds.h"

#include <algorithm>
#include <array>
#include <cpuid.h>
#include <dirent.h>
#include <link.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace Qor::Platform;
using Qor::DebugHelp::DumpBuffer;
using Qor::DebugHelp::DumpLocation;

namespace {

constexpr std::uint32_t kThreadListStream = 3;
constexpr std::uint32_t kModuleListStream = 4;
constexpr std::uint32_t kExceptionStream = 6;
constexpr std::uint32_t kSystemInfoStream = 7;
constexpr std::uint32_t kMiscInfoStream = 15;
constexpr std::uint32_t kContextSize = 1232;
constexpr DWORD kContextFlagsAmd64 = 0x10001F;
constexpr std::size_t kRedZone = 128;

struct Module {
    std::string path;
    std::uint64_t base;
    std::uint32_t size;
};

// The stack of the faulting thread, from below its stack pointer to the top of its stack.
struct StackCopy {
    std::uint64_t start = 0;
    std::vector<std::uint8_t> bytes;
};

DumpLocation AppendContext(DumpBuffer& dump, const CONTEXT& context)
{
    std::array<std::uint8_t, kContextSize> record = {};
    auto put = [&record](std::size_t offset, const auto& value) { std::memcpy(&record[offset], &value, sizeof value); };
    put(48, kContextFlagsAmd64);
    put(52, context.MxCsr);
    put(68, context.EFlags);
    const DWORD64 registers[] = {context.Rax, context.Rcx, context.Rdx, context.Rbx, context.Rsp, context.Rbp,
                                 context.Rsi, context.Rdi, context.R8,  context.R9,  context.R10, context.R11,
                                 context.R12, context.R13, context.R14, context.R15, context.Rip};
    std::memcpy(&record[120], registers, sizeof registers);
    std::memcpy(&record[256], context.FltSave, sizeof context.FltSave);
    dump.Align(16);
    return {kContextSize, dump.AppendBytes(record.data(), record.size())};
}

// Stack bytes are read as they are, including those AddressSanitizer keeps poisoned.
__attribute__((no_sanitize("address"))) void CopyRaw(const volatile std::uint8_t* from, std::uint8_t* to, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        to[i] = from[i];
    }
}

StackCopy CopyStack(const CONTEXT& context)
{
    StackCopy copy;
    const StackBounds& bounds = CurrentStackBounds();
    const std::uint64_t sp = context.Rsp - kRedZone;
    if (bounds.high <= bounds.low || sp < bounds.low || sp >= bounds.high) {
        return copy;
    }
    copy.start = sp;
    copy.bytes.resize(bounds.high - sp);
    CopyRaw(reinterpret_cast<const volatile std::uint8_t*>(sp), copy.bytes.data(), copy.bytes.size());
    return copy;
}

std::vector<std::uint32_t> ThreadIds()
{
    std::vector<std::uint32_t> ids;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(tasks)) {
            if (entry->d_name[0] != '.') {
                ids.push_back(static_cast<std::uint32_t>(std::stoul(entry->d_name)));
            }
        }
        ::closedir(tasks);
    }
    return ids;
}

// The faulting thread with its context and stack; the others by id only.
void AddThreadList(DumpBuffer& dump, DWORD faulting, DumpLocation context, const StackCopy& stack)
{
    const std::vector<std::uint32_t> ids = ThreadIds();
    DumpLocation memory = {0, 0};
    if (!stack.bytes.empty()) {
        dump.Align(16);
        memory = {static_cast<std::uint32_t>(stack.bytes.size()), dump.AppendBytes(stack.bytes.data(), stack.bytes.size())};
    }
    dump.Align(4);
    const std::uint32_t rva = dump.Append(static_cast<std::uint32_t>(ids.size()));
    for (const std::uint32_t id : ids) {
        const bool isFaulting = id == faulting;
        const std::uint32_t header[4] = {id, 0, 0, 0};
        dump.Append(header);
        dump.Append(std::uint64_t(0));
        dump.Append(isFaulting ? stack.start : std::uint64_t(0));
        dump.Append(isFaulting ? memory : DumpLocation{0, 0});
        dump.Append(isFaulting ? context : DumpLocation{0, 0});
    }
    dump.AddStream(kThreadListStream, {dump.Size() - rva, rva});
}

int CollectModule(dl_phdr_info* info, std::size_t, void* data)
{
    std::uint64_t low = ~std::uint64_t(0), high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD) {
            low = std::min<std::uint64_t>(low, header.p_vaddr);
            high = std::max<std::uint64_t>(high, header.p_vaddr + header.p_memsz);
        }
    }
    std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (path.empty()) {
        char buffer[4096];
        const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
        path = length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : "";
    }
    if (high > low && !path.empty()) {
        static_cast<std::vector<Module>*>(data)->push_back(
            {path, info->dlpi_addr + low, static_cast<std::uint32_t>(high - low)});
    }
    return 0;
}

bool Referenced(const Module& module, const StackCopy& stack)
{
    for (std::size_t offset = 0; offset + 8 <= stack.bytes.size(); offset += 8) {
        std::uint64_t word;
        std::memcpy(&word, &stack.bytes[offset], sizeof word);
        if (word >= module.base && word < module.base + module.size) {
            return true;
        }
    }
    return false;
}

// Every loaded module the callback keeps; with the memory scan, modules the stack refers to are
// marked as referenced first.
void AddModuleList(DumpBuffer& dump, DWORD dumpType, const StackCopy& stack, MINIDUMP_CALLBACK_INFORMATION* callback)
{
    std::vector<Module> modules;
    ::dl_iterate_phdr(&CollectModule, &modules);
    std::vector<std::pair<const Module*, std::uint32_t>> kept;
    for (const Module& module : modules) {
        MINIDUMP_CALLBACK_INPUT input = {};
        input.ProcessId = static_cast<DWORD>(::getpid());
        input.CallbackType = kModuleCallback;
        input.Module = {module.path.c_str(), module.base, module.size};
        MINIDUMP_CALLBACK_OUTPUT output = {};
        output.ModuleWriteFlags = kModuleWriteModule;
        if ((dumpType & 0x10) != 0 && Referenced(module, stack)) {
            output.ModuleWriteFlags |= kModuleReferencedByMemory;
        }
        if (callback != nullptr && callback->CallbackRoutine != nullptr &&
            !callback->CallbackRoutine(callback->CallbackParam, &input, &output)) {
            continue;
        }
        if ((output.ModuleWriteFlags & kModuleWriteModule) != 0) {
            kept.emplace_back(&module, dump.AppendString(module.path));
        }
    }
    dump.Align(4);
    const std::uint32_t rva = dump.Append(static_cast<std::uint32_t>(kept.size()));
    for (const auto& [module, name] : kept) {
        const std::uint32_t head[4] = {module->size, 0, 0, name};
        const std::uint32_t rest[13 + 4 + 4] = {};
        dump.Append(module->base);
        dump.Append(head);
        dump.Append(rest);
    }
    dump.AddStream(kModuleListStream, {dump.Size() - rva, rva});
}

void AddException(DumpBuffer& dump, const MINIDUMP_EXCEPTION_INFORMATION& exception, DumpLocation context)
{
    const EXCEPTION_RECORD& record = *exception.ExceptionPointers->ExceptionRecord;
    dump.Align(8);
    const std::uint32_t rva = dump.Append(exception.ThreadId);
    dump.Append(std::uint32_t(0));
    dump.Append(record.ExceptionCode);
    dump.Append(record.ExceptionFlags);
    dump.Append(std::uint64_t(0));
    dump.Append(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress)));
    dump.Append(std::min<DWORD>(record.NumberParameters, kEXCEPTION_MAXIMUM_PARAMETERS));
    dump.Append(std::uint32_t(0));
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
    const std::uint32_t vendor[3] = {ebx, edx, ecx};
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    utsname name = {};
    ::uname(&name);
    const std::uint32_t csd = dump.AppendString(std::string(name.sysname) + " " + name.release + " " + name.version +
                                                " " + name.machine);
    unsigned int major = 0, minor = 0, build = 0;
    std::sscanf(name.release, "%u.%u.%u", &major, &minor, &build);
    dump.Align(4);
    const std::uint32_t rva = dump.Append(std::uint16_t(9));
    dump.Append(static_cast<std::uint16_t>((eax >> 8) & 0xF));
    dump.Append(static_cast<std::uint16_t>(((eax >> 4) & 0xF) << 8 | (eax & 0xF)));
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
    const std::uint32_t misc[6] = {24, 1, static_cast<std::uint32_t>(::getpid()), 0, 0, 0};
    dump.Align(4);
    dump.AddStream(kMiscInfoStream, {sizeof misc, dump.Append(misc)});
}

// The Linux streams; the environment is never written.
void AddLinuxStreams(DumpBuffer& dump)
{
    dump.AddFileStream(0x47670003, "/proc/cpuinfo");
    dump.AddFileStream(0x47670004, "/proc/self/status");
    dump.AddFileStream(0x47670005, "/etc/os-release");
    dump.AddFileStream(0x47670006, "/proc/self/cmdline");
    dump.AddFileStream(0x47670008, "/proc/self/auxv");
    dump.AddFileStream(0x47670009, "/proc/self/maps");
}

bool WriteAll(int descriptor, const std::vector<std::uint8_t>& bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(result);
    }
    return true;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) BOOL MiniDumpWriteDump(HANDLE, DWORD, HANDLE file, DWORD dumpType,
                                                              MINIDUMP_EXCEPTION_INFORMATION* exception,
                                                              MINIDUMP_USER_STREAM_INFORMATION*,
                                                              MINIDUMP_CALLBACK_INFORMATION* callback)
{
    if (file == nullptr || exception == nullptr || exception->ExceptionPointers == nullptr) {
        return kFALSE;
    }
    try {
        DumpBuffer dump;
        const CONTEXT& context = *exception->ExceptionPointers->ContextRecord;
        const DumpLocation contextLocation = AppendContext(dump, context);
        const StackCopy stack = CopyStack(context);
        AddSystemInfo(dump);
        AddMiscInfo(dump);
        AddThreadList(dump, exception->ThreadId, contextLocation, stack);
        AddModuleList(dump, dumpType, stack, callback);
        AddException(dump, *exception, contextLocation);
        AddLinuxStreams(dump);
        dump.Finish();
        return WriteAll(DescriptorOfHandle(file), dump.Bytes()) ? kTRUE : kFALSE;
    } catch (...) {
        return kFALSE;
    }
}

} // extern "C"
