// TEST_Notifications.h - the self-test suite "Notification Tests", its listener and its events.
#pragma once

#include "Infrastructure/QorCore/Notification.h"
#include "Infrastructure/QorCore/TestSuite.h"

#include <cstdint>

// Counts what it is told; while m_bFaultOnEvent1 is set its handling of Event1 fails.
class QORCORE_INTERNAL TestListener : public Qor::Core::NotificationListener {
public:
    std::int32_t m_iSourcesRemoved = 0;
    std::int32_t m_iEvent1Count = 0;
    std::int32_t m_iEvent2Count = 0;
    std::int32_t m_iEvent2ParameterSum = 0;
    bool m_bFaultOnEvent1 = false;

protected:
    // Counts one more detachment.
    void NotificationSourceIsRemoved(const Qor::Core::NotificationSupport& source) override;
};

// Each event converts the listener it is given to a TestListener (std::bad_cast for another
// class) and acts on it.

// Counts one Event1; for a listener with m_bFaultOnEvent1 set it raises an access violation, a
// read at address 0, as a structured exception instead: where the thread translates structured
// exceptions (the thread that loaded the library, every library Thread) it arrives as
// MSWindows::AccessViolation, elsewhere as the platform's own exception object.
class QORCORE_INTERNAL Event1 : public Qor::Core::Notification {
public:
    void Notify(Qor::Core::NotificationListener& listener) override;
};

// Counts one Event2 and adds its parameter to the listener's sum.
class QORCORE_INTERNAL Event2 : public Qor::Core::Notification {
public:
    explicit Event2(std::int32_t parameter) : m_iParameter(parameter) {}
    void Notify(Qor::Core::NotificationListener& listener) override;

private:
    std::int32_t m_iParameter;
};

// Detaches one listener from a source when that listener is told, while the broadcast runs.
class QORCORE_INTERNAL Event3 : public Qor::Core::Notification {
public:
    Event3(TestListener* listenerToRemove, Qor::Core::NotificationSupport* source)
        : m_pListenerToRemove(listenerToRemove), m_pSource(source)
    {
    }
    void Notify(Qor::Core::NotificationListener& listener) override;

private:
    TestListener* m_pListenerToRemove;
    Qor::Core::NotificationSupport* m_pSource;
};

// "Basic Tests" (registration from both sides, detachment counts, destruction of listeners and
// sources), "Remove On Notification Test" (a listener detached while it is told) and "Error On
// Notification Test" (a failing first, middle or last listener, which raises three
// ListenerErrorOnNotification warnings per run).
class QORCORE_INTERNAL TEST_Notifications : public Qor::Core::TestSuite {
public:
    TEST_Notifications();

private:
    void BasicTests();
    void TestRemovalOnNotification();
    void TestErrorOnNotification();
};
