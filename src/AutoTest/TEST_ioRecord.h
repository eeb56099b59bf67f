// TEST_ioRecord.h - the record of twelve values that the I/O suite's writer threads send to their readers.
#pragma once

#include "AutoTest/TEST_ioTypedValues.h"
#include "Infrastructure/QorCore/DataStream.h"
#include "Infrastructure/QorCore/StringTools.h"

#include <iosfwd>
#include <string>

// The record: the nine typed values, then "QorString value", "AsciiString value" and the wide
// "UnicodeString value": 123 bytes in the data streams' encoding. Written from the Out members,
// read into the In members, which the checks name.
struct IORecord : IOTypedValues {
    // Values 1 to 6, and 7 to 12.
    void WriteHead(Qor::Core::DataOutputStream& out) const;
    void WriteTail(Qor::Core::DataOutputStream& out) const;
    // The whole record.
    void Write(Qor::Core::DataOutputStream& out) const;
    // The seven integers as a text line: 'a', then each number after a blank, then the first
    // string directly after the last number.
    void WriteText(std::ostream& out) const;

    // Values 1 to 9, and 10 to 12.
    void ReadNumbers(Qor::Core::DataInputStream& in);
    void ReadStrings(Qor::Core::DataInputStream& in);
    // The whole record.
    void Read(Qor::Core::DataInputStream& in);
    // The integers and the first word of the text line.
    void ReadText(std::istream& in);

    // Checks values 1 to 7 against their written values, in order; the first that differs fails.
    void CheckIntegers() const;
    // Checks all twelve values in order.
    void Check() const;
    // Checks what ReadText read: the integers, then the word "QorString".
    void CheckText() const;

    std::string sQorIn;
    std::string sAsciiIn;
    Qor::Core::TUnicodeStr sUnicodeIn;
};
