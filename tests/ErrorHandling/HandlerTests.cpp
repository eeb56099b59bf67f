// HandlerTests.cpp - errors raised for handling in place and the handlers that take them.
#include "AlertTestSupport.h"

#include "Infrastructure/QorCore/Library.h"

using namespace AlertTest;

namespace {

// Tests how an error raised for handling in place is offered to registered handlers. The fixture
// registers TestHandlers on the global alert manager, and they write what they are told into one
// shared log, so the tests compare the order of calls as text. When a handler accepts, the raise
// returns to its caller; when none does, it throws, and RaiseThrows answers true. The later tests
// use handlers that raise errors or remove handlers while they are being asked.
typedef boost::shared_ptr<TestHandler> HandlerPtr;

// Registers handlers for the test's duration and removes them at its end.
class HandlerTest : public ::testing::Test {
protected:
    // The error class E is known only here, so the removal is kept as a closure that TearDown can
    // run without the type. The closure also holds a reference to the handler.
    template <class E> HandlerPtr Register(bool answer, const std::string& name)
    {
        HandlerPtr handler(new TestHandler(answer, name, &log));
        AlertManager::Instance()->AddErrorHandler<E>(handler);
        m_removals.push_back([handler] { AlertManager::Instance()->RemoveErrorHandler<E>(handler); });
        return handler;
    }
    // Runs after a failed test too, so that no handler pointing at this fixture's log stays in the
    // global manager. A test may have removed its handler already, so a removal here can find
    // nothing to do.
    void TearDown() override
    {
        for (const auto& remove : m_removals) {
            remove();
        }
    }
    std::vector<std::string> log;

private:
    std::vector<std::function<void()>> m_removals;
};

} // namespace

TEST_F(HandlerTest, HandlersAreAskedFromTheMostDerivedTypeUpAndTheFirstThatAcceptsWins)
{
    // Each row sets the three answers. In row two c1 declines and c2 accepts, so c1 hears "latter"
    // and b is not asked. In row one c1 accepts at once and c2 hears "prior" without being asked.
    // In the last row nobody accepts, so nobody is told of an outcome and the raise throws.
    const struct {
        bool critical1, critical2, basic;
        bool thrown;
        std::vector<std::string> told;
    } cases[] = {
        {true, true, true, false, {"c1:asked", "c2:prior"}},
        {false, true, true, false, {"c1:asked", "c2:asked", "c1:latter"}},
        {false, false, true, false, {"c1:asked", "c2:asked", "b:asked", "c1:latter", "c2:latter"}},
        {false, false, false, true, {"c1:asked", "c2:asked", "b:asked"}},
    };
    const HandlerPtr c1 = Register<BasicCriticalError>(true, "c1");
    const HandlerPtr c2 = Register<BasicCriticalError>(true, "c2");
    const HandlerPtr b = Register<BasicError>(true, "b");
    for (const auto& item : cases) {
        c1->answer = item.critical1;
        c2->answer = item.critical2;
        b->answer = item.basic;
        log.clear();
        EXPECT_EQ(RaiseThrows(BasicCriticalError(), true), item.thrown);
        EXPECT_EQ(log, item.told);
    }
    EXPECT_EQ(c1->message, "Critical Error");
    // b is registered for the base class but is handed the derived error, with its own message.
    EXPECT_EQ(b->message, "Critical Error");
}

TEST_F(HandlerTest, HandledByLatterIsToldOnceAndTheRaiseReturns)
{
    RegisteredListener listener;
    const HandlerPtr declines = Register<LogicError>(false, "declines");
    const HandlerPtr takes = Register<LogicError>(true, "takes");
    // Neither handler is registered for InvalidParameter itself; both are reached through
    // LogicError. The temporary error is gone when this statement ends, so its handling has been
    // announced by the time the listener is checked.
    EXPECT_FALSE(RaiseThrows(InvalidParameter("p", 1), true));
    EXPECT_EQ(declines->byLatter, 1);
    EXPECT_EQ(takes->byLatter + takes->byPrior, 0);
    EXPECT_EQ(listener.raised, 1);
    EXPECT_EQ(listener.handled, 1);
}

TEST_F(HandlerTest, NotInPlaceOrRemovedHandlersAreNotAsked)
{
    const HandlerPtr handler = Register<BasicError>(true, "h");
    // The handler would accept, so a throw here shows that the flag alone keeps it from being
    // asked.
    EXPECT_TRUE(RaiseThrows(BasicError(), false));
    EXPECT_TRUE(log.empty());
    AlertManager::Instance()->RemoveErrorHandler<BasicError>(handler);
    EXPECT_TRUE(RaiseThrows(BasicError(), true));
    EXPECT_TRUE(log.empty());
}

TEST_F(HandlerTest, NullAndDuplicateRegistrationsChangeNothing)
{
    const HandlerPtr handler = Register<BasicError>(false, "h");
    // A second entry for the same pointer would put "h:asked" in the log twice.
    AlertManager::Instance()->AddErrorHandler<BasicError>(handler);
    AlertManager::Instance()->AddErrorHandler<BasicError>(boost::shared_ptr<ErrorHandler>());
    EXPECT_TRUE(RaiseThrows(BasicError(), true));
    EXPECT_EQ(log, std::vector<std::string>{"h:asked"});
}

TEST_F(HandlerTest, HandlerRunsUnderItsOwnMutexInsideTheErrorsMutex)
{
    // A handler may raise in place itself on the same thread: both locks are re-entrant.
    const HandlerPtr inner = Register<IOError>(true, "inner");
    struct Raiser : ErrorHandler {
        // Answers true only if the nested raise was handled. The BasicError raise asks this
        // handler, which raises an IOError; inner accepts that, so both raises return without
        // throwing.
        bool Handle(Error&) override { return !RaiseThrows(IOError("nested"), true); }
    };
    boost::shared_ptr<ErrorHandler> outer(new Raiser);
    AlertManager::Instance()->AddErrorHandler<BasicError>(outer);
    EXPECT_FALSE(RaiseThrows(BasicError(), true));
    EXPECT_EQ(inner->asked, 1);
    // Not made by Register, so TearDown does not know of it and it must be removed by hand.
    AlertManager::Instance()->RemoveErrorHandler<BasicError>(outer);
}

namespace {

// Declines and, while asked, removes the handlers in `victims` (itself among them, maybe) from
// the BasicError record; `alive` tells whether it still exists.
class RemovingHandler : public TestHandler {
public:
    // The flag is written again by the destructor, so it must outlive the handler.
    RemovingHandler(std::string name, std::vector<std::string>* log, bool* alive)
        : TestHandler(false, std::move(name), log), m_alive(alive)
    {
        *m_alive = true;
    }
    ~RemovingHandler() override { *m_alive = false; }
    bool Handle(Error& error) override
    {
        for (const boost::shared_ptr<ErrorHandler>& victim : victims) {
            AlertManager::Instance()->RemoveErrorHandler<BasicError>(victim);
        }
        // Drops the handler's references, which may include one to itself; left in place, that one
        // would keep it alive for good. The object is still used on the next line, so it relies on
        // the raise holding a reference of its own.
        victims.clear();
        return TestHandler::Handle(error);
    }
    void HandledByLatter(Error& error) override
    {
        // This call comes after the handler was removed from the record, when only the raise can
        // still be keeping it alive.
        EXPECT_TRUE(*m_alive);
        TestHandler::HandledByLatter(error);
    }
    std::vector<boost::shared_ptr<ErrorHandler>> victims;

private:
    bool* m_alive;
};

} // namespace

TEST_F(HandlerTest, AHandlerMayRemoveItselfAndOthersWhileAsked)
{
    // Declared outside the block because the destructors write to the flags after the block's
    // pointers are gone.
    bool firstAlive = false, secondAlive = false;
    {
        boost::shared_ptr<RemovingHandler> first(new RemovingHandler("first", &log, &firstAlive));
        boost::shared_ptr<RemovingHandler> second(new RemovingHandler("second", &log, &secondAlive));
        AlertManager::Instance()->AddErrorHandler<BasicError>(first);
        AlertManager::Instance()->AddErrorHandler<BasicError>(second);
        // From here second holds a reference to itself, until its Handle clears the list.
        second->victims = {first, second};
    }
    Register<BasicError>(true, "takes");
    EXPECT_FALSE(RaiseThrows(BasicError(), true));
    // Removing both handlers in the middle of the raise neither skips "takes" nor loses the
    // "latter" calls owed to the two that declined.
    EXPECT_EQ(log, (std::vector<std::string>{"first:asked", "second:asked", "takes:asked", "first:latter",
                                             "second:latter"}));
    // With the raise over, nothing refers to the removed handlers any more, so both have been
    // destroyed.
    EXPECT_FALSE(firstAlive);
    EXPECT_FALSE(secondAlive);
    log.clear();
    EXPECT_FALSE(RaiseThrows(BasicError(), true));
    EXPECT_EQ(log, std::vector<std::string>{"takes:asked"});
}

TEST_F(HandlerTest, AHandlerForStartupErrorTakesIt)
{
    const HandlerPtr handler = Register<StartupError>(true, "startup");
    StartupError error;
    EXPECT_NO_THROW(error.RaiseError(QOR_CODE_CONTEXT(), "Qor.Core.Tests.Alerts", true));
    EXPECT_EQ(log, std::vector<std::string>{"startup:asked"});
}
