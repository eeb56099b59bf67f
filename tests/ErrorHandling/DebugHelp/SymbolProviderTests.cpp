// SymbolProviderTests.cpp - the provider's variables of a frame, read from the fixture frame's
// DWARF through the provider beside this program.
#include "SymbolProviderTest.h"

#include <algorithm>

using namespace Qor::Platform;
using namespace SymbolProviderTest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer moves the locals it guards to a frame of its own, reached through a register.
constexpr DWORD kLocalFlags = kSYMFLAG_REGREL;
#else
constexpr DWORD kLocalFlags = kSYMFLAG_FRAMEREL;
#endif

TEST_F(SymbolProvider, FrameVariablesCarryTheirPlace)
{
    const DWORD64 moduleBase = LoadedProvider().moduleBase(nullptr, m_frame.pc);
    ASSERT_NE(0u, moduleBase);
    // Statics are at their address; the plain local and the table of addresses live in the
    // frame, the thread-local static has no fixed address.
    const std::map<std::string, DWORD> placed = {{"plain", kLocalFlags}, {"perThread", kSYMFLAG_REGISTER}};
    for (const auto& variable : m_frame.addresses) {
        const Enumerated& symbol = Symbol(variable.first);
        EXPECT_EQ(moduleBase, symbol.moduleBase) << variable.first;
        const auto other = placed.find(variable.first);
        if (other != placed.end()) {
            EXPECT_EQ(other->second, symbol.flags) << variable.first;
        } else {
            EXPECT_EQ(0u, symbol.flags) << variable.first;
            EXPECT_EQ(reinterpret_cast<DWORD64>(variable.second), symbol.address) << variable.first;
        }
    }
    EXPECT_EQ(kLocalFlags, Symbol("variables").flags);
    EXPECT_EQ(kSYMFLAG_REGISTER, Symbol("held").flags);
    for (const char* name : {"visit", "context"}) {
        EXPECT_EQ(kSYMFLAG_FRAMEREL, Symbol(name).flags) << name;
    }
    EXPECT_EQ(m_frame.addresses.size() + 4, m_frame.symbols.size());
}

TEST_F(SymbolProvider, CallbackReturningFalseEndsTheEnumeration)
{
    FrameCapture second;
    second.stopAfter = 2;
    SymbolFixture::WithLocals(Visit, &second);
    EXPECT_TRUE(second.enumerated);
    EXPECT_EQ(std::vector<std::string>(m_frame.order.begin(), m_frame.order.begin() + 2), second.order);
}

TEST_F(SymbolProvider, AddressWithoutModuleHasNoContext)
{
    IMAGEHLP_STACK_FRAME frame = {};
    frame.InstructionOffset = 16;
    EXPECT_FALSE(LoadedProvider().setContext(nullptr, &frame, nullptr));
    FrameCapture none;
    EXPECT_FALSE(LoadedProvider().enumSymbols(nullptr, 0, nullptr, Collect, &none));
    EXPECT_TRUE(none.order.empty());
}

TEST_F(SymbolProvider, InlinedScopeComesBeforeItsCallerAndHidesItsNames)
{
    FrameCapture inlined;
    SymbolFixture::WithInlinedLocals(Visit, &inlined);
    ASSERT_TRUE(inlined.contextSet);
    const auto position = [&inlined](const std::string& name) {
        return std::find(inlined.order.begin(), inlined.order.end(), name) - inlined.order.begin();
    };
    for (const auto& variable : inlined.addresses) {
        ASSERT_EQ(1, std::count(inlined.order.begin(), inlined.order.end(), variable.first)) << variable.first;
        EXPECT_EQ(0u, inlined.symbols[variable.first].flags) << variable.first;
        EXPECT_EQ(reinterpret_cast<DWORD64>(variable.second), inlined.symbols[variable.first].address) << variable.first;
    }
    EXPECT_LT(position("inner"), position("caller"));
    EXPECT_LT(position("shadowed"), position("caller"));
}

} // namespace
