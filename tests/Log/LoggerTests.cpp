// LoggerTests.cpp - loggers: names, masks, filtering and what reaches the handlers.
#include "LogTestSupport.h"

#include "TestSupport/LogRecorder.h"

#include <gtest/gtest.h>

using namespace Qor::Core;
using TestSupport::RecordingHandler;
using LogTest::TestLogger;

// The path is kept as given and the name is cut from it: a path without a dot is its own name,
// while one that ends in a dot, such as "Ends.With.", has an empty name.
TEST(LoggerNames, NameIsTheTextAfterTheLastDot)
{
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {{"Qor.Core.Thread", "Thread"}, {"Single", "Single"}, {"Ends.With.", ""}, {"", ""}};
    for (const Case& c : cases) {
        const TestLogger logger(c.path);
        EXPECT_EQ(logger.GetPath(), c.path);
        EXPECT_EQ(logger.GetName(), c.name) << c.path;
    }
}

// Severity n passes when bit n of the mask is set. 46 is 2 + 4 + 8 + 32, bits 1, 2, 3 and 5, so
// severities 4 and 6 are held back; 126 sets bits 1 to 6.
TEST(LoggerMasks, EachMaskLetsItsSeveritiesThrough)
{
    struct Case {
        std::uint32_t mask;
        bool enabled[6]; // severities 1..6
    };
    const Case cases[] = {{46, {true, true, true, false, true, false}},
                          {0, {false, false, false, false, false, false}},
                          {126, {true, true, true, true, true, true}}};
    for (const Case& c : cases) {
        TestLogger logger("Mask");
        logger.SetSeverityFilters(c.mask);
        for (int severity = 1; severity <= 6; ++severity) {
            EXPECT_EQ(logger.IsEnabledFor(static_cast<QorLogSeverityEnum>(severity)), c.enabled[severity - 1])
                << "mask " << c.mask << " severity " << severity;
        }
    }
}

// The starting mask is the same for a logger constructed directly and for one obtained from the
// manager.
TEST(LoggerMasks, NewLoggerHasMask46)
{
    EXPECT_EQ(TestLogger("Qor.Core.Thread").GetSeverityFilters(), 46u);
    EXPECT_EQ(LogManager::Instance()->GetLogger("LoggerMasks.Fresh")->GetSeverityFilters(), 46u);
}

TEST(LoggerWrite, FormatsEachDeliveredEntryOnceAndDropsFilteredOnes)
{
    RecordingHandler handler;
    // Declared after the handler, so it is destroyed first, while the handler it was given still
    // exists.
    TestSupport::HandlerScope scope(handler);
    const boost::shared_ptr<Logger> logger = LogManager::Instance()->GetLogger("LoggerWrite.Once");
    logger->WriteLog(QorLogInformational, "value %d of %s", 7, "seven");
    logger->WriteLog(QorLogInformational, std::string("from a string %u"), 3u);
    // Debug is filtered out by mask 46: the argument, which would fault as a string, is never read.
    logger->WriteLog(QorLogDebug, "%s", reinterpret_cast<const char*>(1));

    const std::vector<QorLogEntry> entries = handler.EntriesOf("LoggerWrite.Once");
    // ASSERT ends the test here on a wrong count, so the indexing below cannot run past the end of
    // the vector.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Message, "value 7 of seven");
    EXPECT_EQ(entries[0].Severity, QorLogInformational);
    EXPECT_EQ(entries[0].Format, "plain");
    EXPECT_EQ(entries[1].Message, "from a string 3");
}

namespace {

// Turns a plain variadic call into the va_list that WriteLogVarArgs takes. The list ends with this
// call, so nothing may read the arguments through it afterwards.
void WriteThroughVarArgs(Logger& logger, QorLogSeverityEnum severity, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logger.WriteLogVarArgs(severity, format, args);
    va_end(args);
}

} // namespace

// The entries are read after the helper has returned and its va_list is gone, so the text "a-1"
// must have been formatted during the call.
TEST(LoggerWrite, VarArgsWriteFormatsAtOnce)
{
    RecordingHandler handler;
    TestSupport::HandlerScope scope(handler);
    const boost::shared_ptr<Logger> logger = LogManager::Instance()->GetLogger("LoggerWrite.VarArgs");
    WriteThroughVarArgs(*logger, QorLogError, "%s-%d", "a", 1);
    WriteThroughVarArgs(*logger, QorLogVerbose, "%s", "filtered");
    const std::vector<QorLogEntry> entries = handler.EntriesOf("LoggerWrite.VarArgs");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Message, "a-1");
    EXPECT_EQ(entries[0].Severity, QorLogError);
}

// One logger object is used throughout. Mask 0 stops even an alarm, and 126 then lets a verbose
// message through. The count of one also shows that a message refused under the old mask does not
// turn up once the mask is widened.
TEST(LoggerWrite, MaskChangeIsSeenByTheNextWrite)
{
    RecordingHandler handler;
    TestSupport::HandlerScope scope(handler);
    const boost::shared_ptr<Logger> logger = LogManager::Instance()->GetLogger("LoggerWrite.Mask");
    logger->SetSeverityFilters(0);
    logger->WriteLog(QorLogAlarm, "silenced");
    logger->SetSeverityFilters(126);
    logger->WriteLog(QorLogVerbose, "verbose");
    const std::vector<QorLogEntry> entries = handler.EntriesOf("LoggerWrite.Mask");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Message, "verbose");
}
