// SymbolProviderTest.h - the provider beside this program and a test fixture that enumerates the
// fixture frame's variables through it.
#pragma once

#include "fixture/SymbolFixture.h"
#include "Infrastructure/QorCore/MicrosoftDebugHelp.h"
#include "Infrastructure/QorCore/PathName.h"
#include "Infrastructure/QorCore/SystemLibrary.h"
#include "Platform/DebugHelpApi.h"
#include "Platform/SymbolTypes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace SymbolProviderTest {

using namespace Qor::Platform;

// Finds the symbol provider beside the running executable and captures what it enumerates for one
// fixture frame. LoadedProvider resolves the library and its functions once. SetUp then has the
// fixture call Visit, which notes the variables' addresses, sets the provider's context to its
// caller and enumerates through Collect into a FrameCapture. The type ids captured there are what
// the fixture's query helpers start from. The context has to be set before the enumeration, which
// is given no address of its own.
struct Provider {
    boost::shared_ptr<Qor::Core::SystemLibrary> library;
    SymSetContextFunction setContext = nullptr;
    SymEnumSymbolsFunction enumSymbols = nullptr;
    SymGetTypeInfoFunction typeInfo = nullptr;
    SymGetModuleBase64Function moduleBase = nullptr;
};

// The provider the library loaded, with the session the library initialised.
inline const Provider& LoadedProvider()
{
    static const Provider provider = [] {
        Provider loaded;
        // Asked for first, because this is what loads the provider and starts its session. When it
        // is null, the library pointer stays null too, and SetUp's first assertion stops the test.
        if (!MSWindows::DebugHelp::Instance()) {
            return loaded;
        }
        const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        loaded.library = Qor::Core::SystemLibrary::Load(
            Qor::Core::PathName((folder / "libQorDebugHelp.so").string(), Qor::Core::PathName::UNIX));
        loaded.setContext = loaded.library->GetFunction<SymSetContextFunction>("SymSetContext");
        loaded.enumSymbols = loaded.library->GetFunction<SymEnumSymbolsFunction>("SymEnumSymbols");
        loaded.typeInfo = loaded.library->GetFunction<SymGetTypeInfoFunction>("SymGetTypeInfo");
        loaded.moduleBase = loaded.library->GetFunction<SymGetModuleBase64Function>("SymGetModuleBase64");
        return loaded;
    }();
    return provider;
}

struct Enumerated {
    DWORD typeIndex;
    DWORD size;
    DWORD flags;
    DWORD64 address;
    DWORD64 moduleBase;
};

// What the fixture frame showed: its variables' addresses and what the provider enumerated.
struct FrameCapture {
    // 0 never stops the enumeration, since Collect compares after adding a name and the count is
    // then at least 1.
    std::size_t stopAfter = 0;
    DWORD64 pc = 0;
    BOOL contextSet = kFALSE;
    BOOL enumerated = kFALSE;
    std::map<std::string, const void*> addresses;
    // Keeps the provider's sequence and repeated names, whereas `symbols` holds just the last
    // entry of a name.
    std::vector<std::string> order;
    std::map<std::string, Enumerated> symbols;
};

inline BOOL Collect(SYMBOL_INFO* info, DWORD size, void* context)
{
    auto& capture = *static_cast<FrameCapture*>(context);
    EXPECT_EQ(info->Size, size);
    EXPECT_EQ(std::string(info->Name).size(), info->NameLen);
    capture.order.push_back(info->Name);
    capture.symbols[info->Name] = {info->TypeIndex, info->Size, info->Flags, info->Address, info->ModBase};
    // With stopAfter 2, the first call sees size 1 and goes on; the second sees 2 and returns
    // kFALSE, which ends the enumeration.
    return capture.order.size() != capture.stopAfter ? kTRUE : kFALSE;
}

// Enumerates the caller's frame: the return address less one lies in the call, as the walk's
// lookup address of a calling frame does.
__attribute__((noinline)) inline void Visit(const SymbolFixture::Variable* variables, std::size_t count, void* context)
{
    auto& capture = *static_cast<FrameCapture*>(context);
    for (std::size_t i = 0; i < count; ++i) {
        capture.addresses[variables[i].name] = variables[i].address;
    }
    IMAGEHLP_STACK_FRAME frame = {};
    // Relies on Visit not being inlined, as otherwise the return address would belong to a frame
    // further out.
    frame.InstructionOffset = reinterpret_cast<DWORD64>(__builtin_return_address(0)) - 1;
    capture.pc = frame.InstructionOffset;
    capture.contextSet = LoadedProvider().setContext(nullptr, &frame, nullptr);
    capture.enumerated = LoadedProvider().enumSymbols(nullptr, 0, nullptr, Collect, &capture);
}

class SymbolProvider : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadedProvider().library);
        SymbolFixture::WithLocals(Visit, &m_frame);
        ASSERT_TRUE(m_frame.contextSet);
        ASSERT_TRUE(m_frame.enumerated);
    }

    const Enumerated& Symbol(const std::string& name)
    {
        static const Enumerated none = {};
        const auto found = m_frame.symbols.find(name);
        EXPECT_NE(m_frame.symbols.end(), found) << name;
        // A missing name fails the test without ending it and yields the zeroed entry, whose type
        // id 0 has no answer to later queries.
        return found == m_frame.symbols.end() ? none : found->second;
    }

    // Takes the module base from the first captured symbol, so it needs a non-empty capture and
    // ids from that same module.
    bool Query(DWORD id, IMAGEHLP_SYMBOL_TYPE_INFO query, void* info)
    {
        return LoadedProvider().typeInfo(nullptr, m_frame.symbols.begin()->second.moduleBase, id, query, info) != kFALSE;
    }

    DWORD Dword(DWORD id, IMAGEHLP_SYMBOL_TYPE_INFO query)
    {
        // Differs from 0, so a failed query is not mistaken for a zero offset or count.
        DWORD value = 0xFFFFFFFF;
        EXPECT_TRUE(Query(id, query, &value)) << "id " << id << " query " << query;
        return value;
    }

    DWORD64 Length(DWORD id)
    {
        DWORD64 length = 0;
        EXPECT_TRUE(Query(id, TI_GET_LENGTH, &length)) << "id " << id;
        return length;
    }

    std::string Name(DWORD id)
    {
        wchar_t* name = nullptr;
        if (!Query(id, TI_GET_SYMNAME, &name)) {
            return "{no name}";
        }
        const std::string narrow(name, name + std::wcslen(name));
        // The provider allocates the name and the caller releases it with free.
        std::free(name);
        return narrow;
    }

    std::vector<DWORD> Children(DWORD id)
    {
        const DWORD count = Dword(id, TI_GET_CHILDRENCOUNT);
        // Two leading DWORDs hold Count and Start, and the child ids follow. With 2 children the
        // storage has 4 DWORDs and the ids are elements 2 and 3.
        std::vector<DWORD> storage(2 + count);
        auto* params = reinterpret_cast<TI_FINDCHILDREN_PARAMS*>(storage.data());
        params->Count = count;
        params->Start = 0;
        EXPECT_TRUE(count == 0 || Query(id, TI_FINDCHILDREN, params));
        return std::vector<DWORD>(storage.begin() + 2, storage.end());
    }

    // The child of a type id that has `name`, or 0.
    DWORD Child(DWORD id, const std::string& name)
    {
        for (DWORD child : Children(id)) {
            if (Name(child) == name) {
                return child;
            }
        }
        return 0;
    }

    FrameCapture m_frame;
};

} // namespace SymbolProviderTest
