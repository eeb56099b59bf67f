// TEST_Notifications.cpp - the notification self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_Notifications.h"

#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Platform/RaiseException.h"

#include <boost/shared_ptr.hpp>

using Qor::Core::NotificationListener;
using Qor::Core::NotificationSupport;

namespace {

typedef boost::shared_ptr<NotificationSupport> SourcePtr;
typedef boost::shared_ptr<TestListener> ListenerPtr;

constexpr Qor::Platform::DWORD kACCESS_VIOLATION = 0xC0000005;

// Insertion order ties a listener's place as first, middle or last to the order of the AddListener
// calls, which the removal and error tests build on.
SourcePtr NewSource() { return SourcePtr(new NotificationSupport(NotificationSupport::eINSERTION_ORDER)); }

ListenerPtr NewListener() { return ListenerPtr(new TestListener); }

// The source is handed plain references and so gets no share in the ownership: a listener dies
// with its last ListenerPtr, registered or not.
void RegisterInOrder(NotificationSupport& source, const ListenerPtr& first, const ListenerPtr& second,
                     const ListenerPtr& third)
{
    source.AddListener(*first);
    source.AddListener(*second);
    source.AddListener(*third);
}

// One source with three listeners registered in order. The listeners come after the source, so
// that they are released first (3, 2, 1) and leave it through their destructors.
struct SourceOfThree {
    SourcePtr source;
    ListenerPtr first;
    ListenerPtr second;
    ListenerPtr third;
};

SourceOfThree NewSourceOfThree()
{
    // The braces fill the members in declaration order, and the structured bindings in the tests
    // unpack them in that same order; reordering the members would affect both.
    SourceOfThree made = {NewSource(), NewListener(), NewListener(), NewListener()};
    RegisterInOrder(*made.source, made.first, made.second, made.third);
    // The source and listeners live on the heap, so handing the struct to the caller does not
    // change the addresses that were registered.
    return made;
}

} // namespace

void TestListener::NotificationSourceIsRemoved(const NotificationSupport&) { ++m_iSourcesRemoved; }

void Event1::Notify(NotificationListener& listener)
{
    TestListener& testListener = dynamic_cast<TestListener&>(listener);
    if (testListener.m_bFaultOnEvent1) {
        // What a fault reports for a read at address 0: the access (0, a read) and the address.
        const std::uintptr_t information[] = {0, 0};
        // The 2 is the number of entries in information and has to match it. The exception is
        // raised before the count below, so a failing listener's m_iEvent1Count keeps its old
        // value.
        Qor::Platform::RaiseException(kACCESS_VIOLATION, 0, 2, information);
    }
    ++testListener.m_iEvent1Count;
}

void Event2::Notify(NotificationListener& listener)
{
    TestListener& testListener = dynamic_cast<TestListener&>(listener);
    ++testListener.m_iEvent2Count;
    // The sum tells which events arrived where the count tells only how many: parameters 1 and 2
    // give a count of 2 and a sum of 3.
    testListener.m_iEvent2ParameterSum += m_iParameter;
}

void Event3::Notify(NotificationListener& listener)
{
    TestListener& testListener = dynamic_cast<TestListener&>(listener);
    // Compares addresses, so the other listeners let the event pass and the removal happens
    // exactly while the chosen listener is being told. Both pointers are borrowed and must stay
    // valid for the whole broadcast.
    if (&testListener == m_pListenerToRemove) {
        m_pSource->RemoveListener(testListener);
    }
}

TEST_Notifications::TEST_Notifications() : TestSuite("Notification Tests")
{
    typedef Qor::Core::TestMethod<TEST_Notifications> Method;
    // As the suite does not belong to this pointer, the deleter must leave it alone when the last
    // copy goes.
    const boost::shared_ptr<TEST_Notifications> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("Basic Tests", &TEST_Notifications::BasicTests, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Remove On Notification Test", &TEST_Notifications::TestRemovalOnNotification, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Error On Notification Test", &TEST_Notifications::TestErrorOnNotification, self)));
}

// The sources are declared before the listeners, so that the listeners still held are released
// first (3, 2, 1) and leave their sources through their destructors; then the sources.

void TEST_Notifications::BasicTests()
{
    SourcePtr pSource1 = NewSource();
    SourcePtr pSource2 = NewSource();
    const ListenerPtr pListener1 = NewListener();
    ListenerPtr pListener2 = NewListener();
    const ListenerPtr pListener3 = NewListener();
    Event1 event1;

    RegisterInOrder(*pSource1, pListener1, pListener2, pListener3);
    pSource1->Broadcast(event1);
    TEST_CHECK( 1 == pListener1->m_iEvent1Count );
    TEST_CHECK( 1 == pListener2->m_iEvent1Count );
    TEST_CHECK( 1 == pListener3->m_iEvent1Count );

    // Only listener 1 stays with the first source, so the next broadcast raises its count to 2 and
    // leaves the others at 1.
    pSource1->RemoveListener(*pListener2);
    pSource1->RemoveListener(*pListener3);
    pSource1->Broadcast(event1);
    TEST_CHECK( 2 == pListener1->m_iEvent1Count );
    TEST_CHECK( 1 == pListener2->m_iEvent1Count );
    TEST_CHECK( 1 == pListener3->m_iEvent1Count );

    // Listener 3 is now registered with both sources and hears both broadcasts, going from 1 to 3,
    // while listeners 1 and 2 hear one each.
    pSource2->AddListener(*pListener2);
    pSource1->AddListener(*pListener3);
    pSource2->AddListener(*pListener3);
    pSource1->Broadcast(event1);
    pSource2->Broadcast(event1);
    TEST_CHECK( 3 == pListener1->m_iEvent1Count );
    TEST_CHECK( 2 == pListener2->m_iEvent1Count );
    TEST_CHECK( 3 == pListener3->m_iEvent1Count );

    // Removing an absent listener and adding a present one change nothing.
    pSource1->RemoveListener(*pListener2);
    // Listener 2 is registered here already. A second entry would make the next broadcast raise
    // its count from 2 to 4 instead of 3.
    pSource2->AddListener(*pListener2);
    pSource2->Broadcast(event1);
    TEST_CHECK( 3 == pListener1->m_iEvent1Count );
    TEST_CHECK( 3 == pListener2->m_iEvent1Count );
    TEST_CHECK( 4 == pListener3->m_iEvent1Count );

    // The first source holds listeners 1 and 3, the second holds 2 and 3, so listener 3 alone gets
    // both parameters and sums them to 3.
    Event2 first(1);
    Event2 second(2);
    pSource1->Broadcast(first);
    pSource2->Broadcast(second);
    TEST_CHECK( 1 == pListener1->m_iEvent2Count );
    TEST_CHECK( 1 == pListener2->m_iEvent2Count );
    TEST_CHECK( 2 == pListener3->m_iEvent2Count );
    TEST_CHECK( 1 == pListener1->m_iEvent2ParameterSum );
    TEST_CHECK( 2 == pListener2->m_iEvent2ParameterSum );
    TEST_CHECK( 3 == pListener3->m_iEvent2ParameterSum );

    // This was the only owner, so the listener is destroyed and its destructor must take it out of
    // the second source; otherwise the broadcast below would reach a dead object.
    pListener2.reset();
    pSource1->Broadcast(event1);
    pSource2->Broadcast(event1);
    TEST_CHECK( 4 == pListener1->m_iEvent1Count );
    TEST_CHECK( 6 == pListener3->m_iEvent1Count );
    TEST_CHECK( pSource1->GetNumListeners () == 2 );
    TEST_CHECK( pSource1->HasListeners() );
    TEST_CHECK( pSource2->GetNumListeners () == 1 );
    TEST_CHECK( pSource2->HasListeners() );

    // Destroys a source that still has listeners 1 and 3. Each is told of the detachment and must
    // not try to leave the dead source later.
    pSource1.reset();
    pSource2->Broadcast(event1);
    TEST_CHECK( 4 == pListener1->m_iEvent1Count );
    TEST_CHECK( 7 == pListener3->m_iEvent1Count );
    TEST_CHECK( pListener1->m_iSourcesRemoved == 1 );
    // One detachment came from the explicit RemoveListener near the start, the other from the
    // destruction of the first source.
    TEST_CHECK( pListener3->m_iSourcesRemoved == 2 );

    // Removing all listeners also tells them: listener 3 goes from 2 to 3 here, and the check at
    // the end shows that destroying the emptied source adds nothing.
    pSource2->RemoveAllListeners();
    TEST_CHECK( !pSource2->HasListeners () );
    TEST_CHECK( pSource2->GetNumListeners () == 0 );

    // An empty source detaches nobody when it is destroyed.
    pSource2.reset();
    TEST_CHECK( pListener3->m_iSourcesRemoved == 3 );
}

void TEST_Notifications::TestRemovalOnNotification()
{
    // The const covers the pointers, not what they point to, so the source and listeners can still
    // be changed. The unpacked struct lives until the end of the test and then releases the
    // listeners before the source.
    const auto [source, pListener1, pListener2, pListener3] = NewSourceOfThree();
    Event1 event1;

    source->Broadcast(event1);
    TEST_CHECK( 1 == pListener1->m_iEvent1Count );
    TEST_CHECK( 1 == pListener2->m_iEvent1Count );
    TEST_CHECK( 1 == pListener3->m_iEvent1Count );

    // Event3 counts nothing itself. Its effect shows in the Event1 broadcast that follows, where
    // listeners 1 and 3 reach 2 and listener 2 stays at 1.
    Event3 removeMiddle(pListener2.get(), source.get());
    source->Broadcast(removeMiddle);
    source->Broadcast(event1);
    TEST_CHECK( 2 == pListener1->m_iEvent1Count );
    TEST_CHECK( 1 == pListener2->m_iEvent1Count );
    TEST_CHECK( 2 == pListener3->m_iEvent1Count );

    // Registered again, a listener comes last.
    source->AddListener(*pListener2);
    // The order is now 1, 3, 2, so the listener that goes is the first one told, and the two after
    // it must remain registered.
    Event3 removeFirst(pListener1.get(), source.get());
    source->Broadcast(removeFirst);
    source->Broadcast(event1);
    TEST_CHECK( 2 == pListener1->m_iEvent1Count );
    TEST_CHECK( 2 == pListener2->m_iEvent1Count );
    TEST_CHECK( 3 == pListener3->m_iEvent1Count );

    source->AddListener(*pListener1);
    // With listener 1 added again the order is 3, 2, 1. Listener 3 is removed and stays at 3 while
    // the other two rise from 2 to 3.
    Event3 removeNowFirst(pListener3.get(), source.get());
    source->Broadcast(removeNowFirst);
    source->Broadcast(event1);
    TEST_CHECK( 3 == pListener1->m_iEvent1Count );
    TEST_CHECK( 3 == pListener2->m_iEvent1Count );
    TEST_CHECK( 3 == pListener3->m_iEvent1Count );
}

void TEST_Notifications::TestErrorOnNotification()
{
    const auto [source, pListener1, pListener2, pListener3] = NewSourceOfThree();
    Event1 event1;

    // The middle listener fails. Broadcast must keep the failure from reaching this test and still
    // go on to listener 3.
    pListener2->m_bFaultOnEvent1 = true;
    source->Broadcast(event1);
    TEST_CHECK( 1 == pListener1->m_iEvent1Count );
    TEST_CHECK( 0 == pListener2->m_iEvent1Count );
    TEST_CHECK( 1 == pListener3->m_iEvent1Count );

    // Now the first listener fails, and both after it must still be told. Listener 2 rising from 0
    // to 1 also shows that its earlier failure did not detach it.
    pListener1->m_bFaultOnEvent1 = true;
    pListener2->m_bFaultOnEvent1 = false;
    source->Broadcast(event1);
    TEST_CHECK( 1 == pListener1->m_iEvent1Count );
    TEST_CHECK( 1 == pListener2->m_iEvent1Count );
    TEST_CHECK( 2 == pListener3->m_iEvent1Count );

    // Last, listener 3 fails and stays at 2. Listener 1 counts again, from 1 to 2, so it too kept
    // its registration after failing.
    pListener1->m_bFaultOnEvent1 = false;
    pListener3->m_bFaultOnEvent1 = true;
    source->Broadcast(event1);
    TEST_CHECK( 2 == pListener1->m_iEvent1Count );
    TEST_CHECK( 2 == pListener2->m_iEvent1Count );
    TEST_CHECK( 2 == pListener3->m_iEvent1Count );
}
