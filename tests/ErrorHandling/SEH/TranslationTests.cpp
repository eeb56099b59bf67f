// TranslationTests.cpp - machine faults provoked on threads with the translator, caught as errors.
#include "FaultHelpers.h"
#include "Infrastructure/QorCore/SEHError.h"
#include "Infrastructure/QorCore/Thread.h"
#include "Threads/ThreadInternals.h"
#include "Platform/ExceptionTypes.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/mman.h>
#include <unistd.h>
#include <limits>
#include <thread>
#include <typeinfo>
#include <xmmintrin.h>

using namespace Qor::Core;

namespace {

// Provokes real machine faults and checks the C++ errors they are turned into. Most tests hand a
// faulting function to CatchOnThread, which installs the translator on a fresh thread, catches the
// error there and copies its details into a Caught for the test thread to compare. A second
// function can run on the same thread after the catch, to look at state that belongs to the
// thread, such as floating-point flags. The remaining tests cover the alternate signal stack,
// rethrowing a clone and the threads the library makes itself.
struct Caught {
    std::string type;
    std::string firstFrame;
    std::string message;
    std::string category;
    std::string logName;
    AlertInfo::ESeverity severity = AlertInfo::eWARNING;
};

// Runs `fault` on a thread of its own that installed the translator, then `after` on that thread.
Caught CatchOnThread(const std::function<void()>& fault, const std::function<void()>& after = [] {})
{
    // Stays at its defaults when nothing is thrown, so the empty type name then fails the
    // comparison in the test.
    Caught caught;
    std::thread thread([&] {
        // Installed inside the thread because the translator and its alternate stack belong to the
        // thread that asks for them.
        MSWindows::InstallSEHErrorTranslator();
        try {
            fault();
        } catch (const Error& error) {
            const AlertInfo::ContextStackPtr frames = error.GetCallStack();
            // The call stack can be missing or empty; both give an empty name instead of a null
            // access.
            const std::string first = frames && !frames->empty() ? frames->front().Get(CodeContext::sFUNCTION) : "";
            // typeid on the reference gives the class actually thrown, although the catch names
            // only the base. Everything is copied because the error is gone once the handler ends.
            caught = {typeid(error).name(), first, error.GetData(AlertInfo::sMESSAGE),
                      error.GetData(AlertInfo::sCATEGORY), error.GetData(AlertInfo::sLOG_NAME), error.GetSeverity()};
        }
        // Runs after the handler and before the release, still on the faulting thread, since the
        // floating-point state seen from another thread would be a different one.
        after();
        MSWindows::ReleaseSEHErrorTranslatorStack();
    });
    thread.join();
    return caught;
}

// A page mapped from an empty file: reading it is a bus error. Left mapped (one page per run).
const volatile char* EmptyFilePage()
{
    // A writable array, because mkstemp replaces the X characters in place.
    char name[] = "/tmp/qorcore-seh-XXXXXX";
    const int descriptor = mkstemp(name);
    // The name is removed at once; the file itself lives on through the descriptor and then the
    // mapping, so nothing is left in /tmp.
    unlink(name);
    // Mapping succeeds although the file has no bytes. The whole page lies past its end, so the
    // error comes only when the page is read.
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, descriptor, 0);
    close(descriptor);
    return static_cast<const volatile char*>(page);
}

struct FaultCase {
    const char* name;
    std::function<void()> fault;
    // A reference, since type_info cannot be copied; the objects last for the whole program.
    const std::type_info& type;
    // Only the fixed start of the message, because the addresses after it change from run to run.
    const char* messageStart;
};

TEST(SEHTranslation, EachFaultIsCaughtAsItsClassWithItsMessage)
{
    // Address zero is printed as a bare 0 and other addresses with 0x, which is why the read-only
    // write expects a different start from the null write.
    const FaultCase cases[] = {
        {"null read", [] { FaultHelpers::ReadNull(); }, typeid(MSWindows::AccessViolation),
         "Illegal read from virtual address 0 from 0x"},
        {"null write", [] { FaultHelpers::WriteNull(); }, typeid(MSWindows::AccessViolation),
         "Illegal write to virtual address 0 from 0x"},
        {"read-only write", [] { FaultHelpers::WriteReadOnly(); }, typeid(MSWindows::AccessViolation),
         "Illegal write to virtual address 0x"},
        {"integer divide", [] { FaultHelpers::DivideByZero(1); }, typeid(MSWindows::IntDivideByZero),
         "Integer divide by zero attempted at 0x"},
        {"integer overflow", [] { FaultHelpers::DivideByZero(std::numeric_limits<int>::min()); },
         typeid(MSWindows::IntDivideByZero), "Integer divide by zero attempted at 0x"},
        {"illegal instruction", [] { FaultHelpers::ExecuteIllegal(); }, typeid(MSWindows::IllegalInstruction),
         "Attempted to execute an illegal instruction from 0x"},
        {"stack overflow", [] { FaultHelpers::Recurse(0); }, typeid(MSWindows::StackOverflow),
         "Stack overflow detected at 0x"},
        {"privileged instruction", [] { FaultHelpers::ExecutePrivileged(); }, typeid(MSWindows::PrivateInstruction),
         "Attempted to execute instruction not allowed in current machine mode from 0x"},
        {"page past the end of a file", [] { FaultHelpers::ReadByte(EmptyFilePage()); }, typeid(MSWindows::InPageError),
         "Attempted to access unreachable page from 0x"},
    };
    for (const FaultCase& entry : cases) {
        // Each fault gets a new thread, so an exhausted stack or changed state does not reach the
        // next case.
        const Caught caught = CatchOnThread(entry.fault);
        EXPECT_EQ(std::string(entry.type.name()), caught.type) << entry.name;
        // rfind with position 0 can match only at the beginning, which makes this a test for a
        // prefix.
        EXPECT_EQ(0u, caught.message.rfind(entry.messageStart, 0)) << entry.name << ": " << caught.message;
        EXPECT_EQ("OperatingSystem", caught.category) << entry.name;
        EXPECT_EQ("OS.Windows", caught.logName) << entry.name;
        EXPECT_EQ(AlertInfo::eCRITICAL, caught.severity) << entry.name;
    }
}

TEST(SEHTranslation, FaultAddressLiesInTheFaultingFunction)
{
    const Caught caught = CatchOnThread([] { FaultHelpers::DivideByZero(1); });
    const std::string prefix = "Integer divide by zero attempted at ";
    ASSERT_EQ(0u, caught.message.rfind(prefix, 0)) << caught.message;
    // Base 16 accepts the leading 0x, and parsing stops at the first character that is not a
    // hexadecimal digit.
    const auto address = std::stoull(caught.message.substr(prefix.size()), nullptr, 16);
    const auto start = reinterpret_cast<std::uintptr_t>(&FaultHelpers::DivideByZero);
    EXPECT_GE(address, start);
    // The function's real size is not known here; 256 bytes is the room the test allows it.
    EXPECT_LT(address, start + 256);
}

TEST(SEHTranslation, FloatDivideByZeroKeepsTheTrapMaskAndRoundingAndClearsTheFlags)
{
    // None of the three starting values satisfies the checks below, so the test also fails if the
    // second function never ran.
    int flagsAfter = -1;
    int trapsAfter = 0;
    int roundingAfter = 0;
    const Caught caught = CatchOnThread(
        [] {
            // Upward rounding is not the default, so finding it afterwards shows that the setting
            // was kept and not reset.
            fesetround(FE_UPWARD);
            // Without the trap, dividing by zero would quietly give infinity and raise no signal.
            feenableexcept(FE_DIVBYZERO);
            FaultHelpers::Divide(1.0, 0.0);
        },
        [&] {
            flagsAfter = fetestexcept(FE_ALL_EXCEPT);
            trapsAfter = fegetexcept();
            roundingAfter = fegetround();
            // The thread gets its usual settings back before it goes on to release the translator.
            fedisableexcept(FE_ALL_EXCEPT);
            fesetround(FE_TONEAREST);
        });
    EXPECT_EQ(typeid(MSWindows::FloatDivideByZero).name(), caught.type);
    EXPECT_EQ(0u, caught.message.rfind("Floating point divide by zero attempted at 0x", 0)) << caught.message;
    EXPECT_EQ(0, flagsAfter);
    EXPECT_NE(0, trapsAfter & FE_DIVBYZERO);
    EXPECT_EQ(FE_UPWARD, roundingAfter);
}

TEST(SEHTranslation, DenormalTrapKeepsItsStatusFlag)
{
    // Bits of the MXCSR register, used directly because the standard floating-point functions have
    // no name for denormal operands. A clear mask bit means that the trap is on.
    constexpr unsigned int kDenormalMask = 0x100;
    constexpr unsigned int kDenormalFlag = 0x02;
    unsigned int csrAfter = 0;
    const Caught caught = CatchOnThread(
        [] {
            _mm_setcsr(_mm_getcsr() & ~kDenormalMask);
            // The smallest denormal as an operand is enough to trigger the trap; the product does
            // not matter.
            FaultHelpers::Multiply(std::numeric_limits<double>::denorm_min(), 2.0);
        },
        [&] {
            csrAfter = _mm_getcsr();
            // This value has the denormal mask bit set and its flag clear, so the trap is off
            // again for the rest of the thread.
            _mm_setcsr(0x1F80);
        });
    EXPECT_EQ(typeid(MSWindows::FloatDenormalOperand).name(), caught.type);
    EXPECT_EQ(0u, caught.message.rfind("One of the operands in a floating-point operation from 0x", 0)) << caught.message;
    // Unlike the divide-by-zero case, which ends with no flags, the status bit is still set here,
    // and the trap is still on.
    EXPECT_NE(0u, csrAfter & kDenormalFlag);
    EXPECT_EQ(0u, csrAfter & kDenormalMask);
}

TEST(SEHTranslation, InexactTrapIsAnUnknownErrorWithoutMessage)
{
    const Caught caught = CatchOnThread(
        [] {
            feenableexcept(FE_INEXACT);
            // One third has no exact binary form, so the result is rounded and the inexact trap
            // fires.
            FaultHelpers::Divide(1.0, 3.0);
        },
        [] { fedisableexcept(FE_ALL_EXCEPT); });
    EXPECT_EQ(typeid(UnknownError).name(), caught.type);
    // Compared with an UnknownError built here, so the test does not depend on the wording of that
    // class's message.
    EXPECT_EQ(UnknownError("").GetData(AlertInfo::sMESSAGE), caught.message);
    EXPECT_EQ("OS.Windows", caught.logName);
}

TEST(SEHTranslation, SecondFaultOnTheSameThreadIsCaughtToo)
{
    const Caught caught = CatchOnThread(
        [] {
            // The first error is swallowed inside the function, so what CatchOnThread reports can
            // come only from the second fault.
            try {
                FaultHelpers::ReadNull();
            } catch (const MSWindows::AccessViolation&) {
            }
            FaultHelpers::DivideByZero(3);
        });
    EXPECT_EQ(typeid(MSWindows::IntDivideByZero).name(), caught.type);
}

TEST(SEHTranslation, CaughtErrorRethrownLaterKeepsItsClassAndRecords)
{
    std::string rethrownType;
    CatchOnThread([&] {
        // Declared outside the try so that it outlives the caught error, which is destroyed when
        // its handler ends.
        boost::shared_ptr<Error> clone;
        try {
            FaultHelpers::ReadNull();
        } catch (Error& error) {
            clone = error.Clone();
        }
        try {
            // Thrown from the clone alone, so the class and the exception records must have been
            // carried over by Clone.
            clone->RaiseError(QOR_CODE_CONTEXT(), "Qor.Tests.SEH");
        } catch (const MSWindows::SEHError& again) {
            rethrownType = typeid(again).name();
            // The second information value of an access violation is the address accessed, which
            // is 0 for a null read.
            EXPECT_EQ(0u, again.GetExceptionPointers().ExceptionRecord->ExceptionInformation[1]);
        }
    });
    EXPECT_EQ(typeid(MSWindows::AccessViolation).name(), rethrownType);
}

TEST(SEHTranslation, AlternateStackIsMadeAtInstallAndThePreviousPutBackAtRelease)
{
    stack_t before = {}, installed = {}, after = {};
    std::thread([&] {
        // With a null first argument sigaltstack only reports the current setting. The setting
        // belongs to the thread, so all three queries run on the same one.
        sigaltstack(nullptr, &before);
        MSWindows::InstallSEHErrorTranslator();
        sigaltstack(nullptr, &installed);
        MSWindows::ReleaseSEHErrorTranslatorStack();
        sigaltstack(nullptr, &after);
    }).join();
    EXPECT_EQ(0, installed.ss_flags & SS_DISABLE);
    EXPECT_GE(installed.ss_size, 256u * 1024);
    // Only the disabled bit is compared. Address and size mean something just when a stack was set
    // before, hence the condition that follows.
    EXPECT_EQ(before.ss_flags & SS_DISABLE, after.ss_flags & SS_DISABLE);
    if ((before.ss_flags & SS_DISABLE) == 0) {
        EXPECT_EQ(before.ss_sp, after.ss_sp);
        EXPECT_EQ(before.ss_size, after.ss_size);
    }
}

TEST(SEHTranslation, CallStackStartsAtTheFaultingFunction)
{
    // The frames of the signal handling must not come first; the stack begins where the fault
    // happened.
    EXPECT_EQ("FaultHelpers::DivideByZero", CatchOnThread([] { FaultHelpers::DivideByZero(1); }).firstFrame);
}

// A task that faults; its thread was given the translator and an alternate stack by the library.
class FaultingTask : public Task {
public:
    int Run(TaskDirective&) override
    {
        stack_t during = {};
        sigaltstack(nullptr, &during);
        // Stored before the fault, so the answer is there even if the fault is not translated into
        // an error.
        hadAlternateStack = (during.ss_flags & SS_DISABLE) == 0;
        try {
            FaultHelpers::ReadNull();
        } catch (const MSWindows::AccessViolation&) {
            // 1 is returned only from the handler, so the exit code tells a caught fault from a
            // read that went through.
            return 1;
        }
        return 0;
    }
    // Atomic because the task's thread writes it and the test's thread reads it.
    std::atomic<bool> hadAlternateStack{false};
};

TEST(SEHTranslation, LibraryThreadsTurnTheirFaultsIntoErrors)
{
    const boost::shared_ptr<FaultingTask> task = boost::make_shared<FaultingTask>();
    const boost::shared_ptr<Thread> thread = Thread::Create("Faulting");
    ASSERT_TRUE(thread->Start(task));
    // The run must have ended before the exit code and the flag are read; the test's own pointer
    // keeps the task alive until then.
    ASSERT_TRUE(ThreadInternals::WaitForRunEnd(*thread, 30000));
    EXPECT_EQ(1, ThreadInternals::ExitCode(*thread));
    EXPECT_TRUE(task->hadAlternateStack);
}

} // namespace
