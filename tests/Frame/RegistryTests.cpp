// RegistryTests.cpp - the registry of globals and the singleton registry.
#include "Frame/Globals.h"
#include "Infrastructure/QorCore/AlertManager.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/Singleton.h"
#include "Infrastructure/QorCore/System.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace Qor::Core;

namespace {

// One log shared by all services, singletons and the hook, so that a single comparison checks both
// what happened and in which order. It must be cleared at the start of a test: the fixture does so
// in SetUp, the singleton tests do it themselves.
std::vector<std::string> g_events;

// Each N is a separate type, which lets the tests look up the right name with the wrong type and
// tell the events apart.
template <int N> struct Service {
    Service() { g_events.push_back("create " + std::to_string(N)); }
    ~Service() { g_events.push_back("destroy " + std::to_string(N)); }
};

// A service whose constructor registers another, as the alert manager does.
ManagedGlobals* g_registry = nullptr;
// Adds "Nested" while the Add of the outer service is still running, so the registry has to cope
// with being changed in the middle of its own call. g_registry must be set beforehand.
struct NestingService {
    NestingService() { g_registry->Add<Service<9>>("Nested"); }
};

void RecordDestroyed(const std::string& key) { g_events.push_back("hook " + key); }

// Every test gets a new, empty registry, separate from the one of the process.
class GlobalsRegistry : public testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    ManagedGlobals registry;
};

} // namespace

TEST_F(GlobalsRegistry, FindsByNameAndType)
{
    // Name and type must both match: the right name with another type gives null, and so does the
    // right type under another name.
    Service<1>* one = registry.Add<Service<1>>("One");
    EXPECT_EQ(registry.Find<Service<1>>("One"), one);
    EXPECT_EQ(registry.Find<Service<2>>("One"), nullptr);
    EXPECT_EQ(registry.Find<Service<1>>("Other"), nullptr);
}

TEST_F(GlobalsRegistry, DestroysNewestFirstAndForgetsEverything)
{
    registry.Add<Service<1>>("One");
    registry.Add<Service<2>>("Two");
    registry.Add<Service<3>>("Three");
    // The second Remove finds nothing and does nothing, so "destroy 2" appears once. DestroyAll
    // then takes what is left, 3 before 1.
    registry.Remove<Service<2>>("Two");
    registry.Remove<Service<2>>("Two");
    registry.DestroyAll();
    EXPECT_EQ(g_events, (std::vector<std::string>{"create 1", "create 2", "create 3", "destroy 2", "destroy 3",
                                                  "destroy 1"}));
    EXPECT_EQ(registry.Find<Service<1>>("One"), nullptr);
    EXPECT_EQ(registry.Find<Service<3>>("Three"), nullptr);
}

TEST_F(GlobalsRegistry, ServiceConstructorMayRegisterAnother)
{
    g_registry = &registry;
    registry.Add<NestingService>("Outer");
    EXPECT_NE(registry.Find<Service<9>>("Nested"), nullptr);
    EXPECT_NE(registry.Find<NestingService>("Outer"), nullptr);
    registry.DestroyAll();
    // NestingService logs nothing of its own, so this shows that the nested service was destroyed
    // too, not which of the two went first.
    EXPECT_EQ(g_events.back(), "destroy 9");
}

TEST_F(GlobalsRegistry, KeysFollowRegistrationOrder)
{
    registry.Add<Service<1>>("One");
    registry.Add<Service<2>>("Two");
    registry.Add<Service<3>>("Three");
    registry.Remove<Service<2>>("Two");
    // A service added again goes to the end and does not get its old place back: One, Three, Two.
    registry.Add<Service<2>>("Two");
    EXPECT_EQ(registry.Keys(), (std::vector<std::string>{Global<Service<1>>::Key("One"), Global<Service<3>>::Key("Three"),
                                                         Global<Service<2>>::Key("Two")}));
}

TEST_F(GlobalsRegistry, DestroyedHookHearsEachKeyAfterItsService)
{
    registry.Add<Service<1>>("One");
    registry.Add<Service<2>>("Two");
    // The hook is set after both services were added and still hears of them. It is called once
    // per service actually destroyed, so the repeated Remove adds no event.
    registry.SetDestroyedHook(&RecordDestroyed);
    registry.Remove<Service<1>>("One");
    registry.Remove<Service<1>>("One");
    registry.DestroyAll();
    EXPECT_EQ(g_events, (std::vector<std::string>{"create 1", "create 2", "destroy 1", "hook " + Global<Service<1>>::Key("One"),
                                                  "destroy 2", "hook " + Global<Service<2>>::Key("Two")}));
}

TEST(ProcessGlobals, RegistryExistsWhileLibraryIsLoaded) { EXPECT_NE(Globals::Instance(), nullptr); }

TEST(ProcessGlobals, RegisteredSystemCurrentErrorsAlertManagerLogManagerInThisOrder)
{
    // The order matters at unload, where the globals are destroyed from the last to the first. A
    // further global registered by the library would fail this comparison.
    EXPECT_EQ(Globals::Instance()->Keys(),
              (std::vector<std::string>{Global<System>::Key("System"), Global<CurrentErrors>::Key("CurrentErrors"),
                                        Global<AlertManager>::Key("AlertManager"), Global<LogManager>::Key("LogManager")}));
}

namespace {

struct FirstSingleton : Singleton<FirstSingleton> {
    ~FirstSingleton() override { g_events.push_back("destroy first"); }
};
struct SecondSingleton : Singleton<SecondSingleton> {
    ~SecondSingleton() override { g_events.push_back("destroy second"); }
};
// Throws in place of destroying, so the object stays alive and the caller's loop is broken off.
struct ThrowingSingleton : Singleton<ThrowingSingleton> {
    void Destroy() override { throw std::runtime_error("refused"); }
};

} // namespace

TEST(Singletons, CreatedOnceAndDestroyedNewestFirst)
{
    g_events.clear();
    // Holds only while nothing has created FirstSingleton, so this test has to run before the next
    // one, which leaves it alive.
    EXPECT_FALSE(FirstSingleton::IsInstantiated());
    FirstSingleton* first = FirstSingleton::Instance();
    EXPECT_EQ(FirstSingleton::Instance(), first);
    SecondSingleton::Instance();
    // Registering the same object again must not have it destroyed twice; "destroy first" is
    // expected once.
    SingletonRegistry::Register(first);
    SingletonRegistry::DestroyAllSingletons();
    EXPECT_EQ(g_events, (std::vector<std::string>{"destroy second", "destroy first"}));
    EXPECT_FALSE(FirstSingleton::IsInstantiated());
    // After destruction Instance() creates a new object. The last call destroys that one as well,
    // so the next test starts with an empty registry.
    EXPECT_NE(FirstSingleton::Instance(), nullptr);
    SingletonRegistry::DestroyAllSingletons();
}

TEST(Singletons, ThrowingDestroyEmptiesRegistryAndLeavesOlderAlive)
{
    g_events.clear();
    FirstSingleton::Instance();
    // Created last and so destroyed first: its exception ends the run before FirstSingleton is
    // reached.
    ThrowingSingleton::Instance();
    EXPECT_THROW(SingletonRegistry::DestroyAllSingletons(), std::runtime_error);
    EXPECT_TRUE(FirstSingleton::IsInstantiated());
    // The failed run has emptied the registry, so this call finds nothing to destroy.
    // FirstSingleton is still instantiated but no longer registered, and its destructor has logged
    // nothing.
    SingletonRegistry::DestroyAllSingletons();
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(FirstSingleton::IsInstantiated());
}
