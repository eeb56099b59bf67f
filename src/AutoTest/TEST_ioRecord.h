// TEST_ioRecord.h - the record of twelve values that the I/O suite's writer threads send to their readers.
#pragma once

#include "Infrastructure/QorCore/DataStream.h"
#include "Infrastructure/QorCore/StringTools.h"
#include "Infrastructure/QorCore/Types.h"

#include <iosfwd>
#include <string>

// The record: 'a', -16, 16, -32, 32, -64, 64 (char, short, unsigned short, int, unsigned int and
// the two 64-bit types), 1.0f, 2.0, "QorString value", "AsciiString value" and the wide
// "UnicodeString value": 123 bytes in the data streams' encoding. The writer's side is static;
// a reader reads into the members, named as the checks name them.
struct IORecord {
    // Values 1 to 6, and 7 to 12.
    static void WriteHead(Qor::Core::DataOutputStream& out);
    static void WriteTail(Qor::Core::DataOutputStream& out);
    // The whole record.
    static void Write(Qor::Core::DataOutputStream& out);
    // The integers of the record as a text line: 'a', then each number after a blank, then the
    // first string directly after the last number.
    static void WriteText(std::ostream& out);

    // Values 1 to 9, and 10 to 12.
    void ReadNumbers(Qor::Core::DataInputStream& in);
    void ReadStrings(Qor::Core::DataInputStream& in);
    // The whole record.
    void Read(Qor::Core::DataInputStream& in);
    // The integers and the first word of the text line.
    void ReadText(std::istream& in);

    // Checks values 1 to 7 in order; the first that differs fails.
    void CheckIntegers() const;
    // Checks all twelve values in order.
    void Check() const;
    // Checks what ReadText read: the integers, then the word "QorString".
    void CheckText() const;

    char cIn = 0;
    short siIn = 0;
    unsigned short usiIn = 0;
    int iIn = 0;
    unsigned int uiIn = 0;
    Qor::Core::int64 i64In = 0;
    Qor::Core::uint64 ui64In = 0;
    float fIn = 0.0f;
    double dIn = 0.0;
    std::string sQorIn;
    std::string sAsciiIn;
    Qor::Core::TUnicodeStr sUnicodeIn;
};
