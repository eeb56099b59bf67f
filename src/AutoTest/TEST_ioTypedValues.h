// TEST_ioTypedValues.h - the nine typed values that the I/O suite writes and reads through data streams.
#pragma once

#include "Infrastructure/QorCore/DataStream.h"
#include "Infrastructure/QorCore/Types.h"

// One variable per type to write (Out) and one to read into (In), named as the checks name them.
// The Out members start at 'a', -16, 16, -32, 32, -64, 64, 1.0 and 2.0; the In members at 0.
// In the data streams' encoding the nine take 41 bytes, in the order of the members.
struct IOTypedValues {
    void Write(Qor::Core::DataOutputStream& out) const;
    void Read(Qor::Core::DataInputStream& in);
    // Checks each In member against its Out member, in order; the first that differs fails.
    void Check() const;

    char cOut = 'a';
    short siOut = -16;
    unsigned short usiOut = 16;
    int iOut = -32;
    unsigned int uiOut = 32;
    Qor::Core::int64 i64Out = -64;
    Qor::Core::uint64 ui64Out = 64;
    float fOut = 1.0f;
    double dOut = 2.0;

    char cIn = 0;
    short siIn = 0;
    unsigned short usiIn = 0;
    int iIn = 0;
    unsigned int uiIn = 0;
    Qor::Core::int64 i64In = 0;
    Qor::Core::uint64 ui64In = 0;
    float fIn = 0.0f;
    double dIn = 0.0;
};
