// RaiseExceptionTests.cpp - a structured exception raised without a fault: the record and context
// given to the thread's translator, and the platform's own exception without one.
#include "Platform/FaultHooks.h"
#include "Platform/RaiseException.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <type_traits>

using namespace Qor::Platform;

static_assert(!std::is_base_of<std::exception, StructuredException>::value, "only a catch-all takes it");

namespace {

struct Translated {
    int calls = 0;
    unsigned int code = 0;
    EXCEPTION_RECORD record = {};
    CONTEXT context = {};
};

Translated g_translated;

void Record(unsigned int code, EXCEPTION_POINTERS* pointers)
{
    ++g_translated.calls;
    g_translated.code = code;
    g_translated.record = *pointers->ExceptionRecord;
    g_translated.context = *pointers->ContextRecord;
}

void RecordAndThrow(unsigned int code, EXCEPTION_POINTERS* pointers)
{
    Record(code, pointers);
    throw 7;
}

const std::uintptr_t kREAD_AT_ZERO[] = {0, 0};

// Raises an access violation and returns what it threw as the platform's own exception.
EXCEPTION_RECORD RaiseUntranslated(DWORD count, const std::uintptr_t* arguments)
{
    try {
        RaiseException(0xC0000005, 0, count, arguments);
    } catch (const StructuredException& exception) {
        return exception.GetRecord();
    }
}

} // namespace

TEST(RaiseException, WithoutATranslatorThrowsTheRecordAsThePlatformsOwnException)
{
    const TranslatorSwitch none(nullptr);
    const EXCEPTION_RECORD record = RaiseUntranslated(2, kREAD_AT_ZERO);
    EXPECT_EQ(record.ExceptionCode, 0xC0000005u);
    EXPECT_EQ(record.ExceptionFlags, 0u);
    EXPECT_NE(record.ExceptionAddress, nullptr);
    ASSERT_EQ(record.NumberParameters, 2u);
    EXPECT_EQ(record.ExceptionInformation[0], 0u);
    EXPECT_EQ(record.ExceptionInformation[1], 0u);
}

TEST(RaiseException, TheTranslatorGetsTheRecordAndTheRegistersOfTheRaise)
{
    g_translated = Translated();
    const TranslatorSwitch translator(&RecordAndThrow);
    const std::uintptr_t arguments[] = {1, 0x1234};
    EXPECT_THROW(RaiseException(0xC000001D, 1, 2, arguments), int);
    ASSERT_EQ(g_translated.calls, 1);
    EXPECT_EQ(g_translated.code, 0xC000001Du);
    EXPECT_EQ(g_translated.record.ExceptionCode, 0xC000001Du);
    EXPECT_EQ(g_translated.record.ExceptionFlags, 1u);
    ASSERT_EQ(g_translated.record.NumberParameters, 2u);
    EXPECT_EQ(g_translated.record.ExceptionInformation[1], 0x1234u);
    EXPECT_EQ(g_translated.context.ContextFlags, kCONTEXT_FULL);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(g_translated.record.ExceptionAddress), g_translated.context.Rip);
    // The raise ran in a frame below this one, on this thread's stack.
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    EXPECT_LT(g_translated.context.Rsp, frame);
    EXPECT_GT(g_translated.context.Rsp, frame - 65536);
}

TEST(RaiseException, ATranslatorThatReturnsLeavesThePlatformsOwnException)
{
    g_translated = Translated();
    const TranslatorSwitch translator(&Record);
    const EXCEPTION_RECORD record = RaiseUntranslated(2, kREAD_AT_ZERO);
    EXPECT_EQ(g_translated.calls, 1);
    EXPECT_EQ(record.ExceptionCode, 0xC0000005u);
}

TEST(RaiseException, KeepsAtMostFifteenArguments)
{
    const TranslatorSwitch none(nullptr);
    std::uintptr_t arguments[20];
    for (std::uintptr_t i = 0; i < 20; ++i) {
        arguments[i] = 100 + i;
    }
    const struct {
        DWORD count;
        const std::uintptr_t* arguments;
        DWORD kept;
    } cases[] = {{20, arguments, 15}, {15, arguments, 15}, {3, arguments, 3}, {4, nullptr, 0}};
    for (const auto& item : cases) {
        const EXCEPTION_RECORD record = RaiseUntranslated(item.count, item.arguments);
        ASSERT_EQ(record.NumberParameters, item.kept) << item.count;
        for (DWORD i = 0; i < item.kept; ++i) {
            EXPECT_EQ(record.ExceptionInformation[i], 100 + i);
        }
    }
}
