// TEST_ioRecord.cpp - writing, reading and checking the record of the I/O suite's writer threads.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_ioRecord.h"

#include "Infrastructure/QorCore/TestCheck.h"

#include <istream>
#include <ostream>

namespace {

// Sends one record of typed values and strings through a data stream or a text stream, reads it
// back and checks it. Write and Read go through the same values in the same order, so a change to
// one side needs the same change on the other. The halves split at different places: WriteHead
// stops after value 6, so ReadNumbers also needs the start of WriteTail.
const char* const kQor = "QorString value";
const char* const kAscii = "AsciiString value";
const wchar_t* const kUnicode = L"UnicodeString value";

} // namespace

void IORecord::WriteHead(Qor::Core::DataOutputStream& out) const
{
    out << cOut << siOut << usiOut << iOut << uiOut << i64Out;
}

void IORecord::WriteTail(Qor::Core::DataOutputStream& out) const
{
    out << ui64Out << fOut << dOut << std::string(kQor) << std::string(kAscii) << Qor::Core::TUnicodeStr(kUnicode);
}

void IORecord::Write(Qor::Core::DataOutputStream& out) const
{
    WriteHead(out);
    WriteTail(out);
}

void IORecord::WriteText(std::ostream& out) const
{
    // No blank follows the last number, so the line ends in "64QorString value"; reading ui64In
    // stops at the Q, and sQorIn then takes "QorString" up to the blank.
    out << cOut << ' ' << siOut << ' ' << usiOut << ' ' << iOut << ' ' << uiOut << ' ' << i64Out << ' ' << ui64Out
        << kQor;
}

void IORecord::ReadNumbers(Qor::Core::DataInputStream& in)
{
    // The qualified name is needed: a plain Read would find IORecord::Read, which calls
    // ReadNumbers again without end.
    IOTypedValues::Read(in);
}

void IORecord::ReadStrings(Qor::Core::DataInputStream& in)
{
    in >> sQorIn >> sAsciiIn >> sUnicodeIn;
}

void IORecord::Read(Qor::Core::DataInputStream& in)
{
    ReadNumbers(in);
    ReadStrings(in);
}

void IORecord::ReadText(std::istream& in)
{
    in >> cIn >> siIn >> usiIn >> iIn >> uiIn >> i64In >> ui64In >> sQorIn;
}

void IORecord::CheckIntegers() const
{
    // The expected values are literals, so a changed Out default must be changed here too.
    TEST_CHECK( cIn == 'a' );
    TEST_CHECK( siIn == -16 );
    TEST_CHECK( usiIn == 16 );
    TEST_CHECK( iIn == -32 );
    TEST_CHECK( uiIn == 32 );
    TEST_CHECK( i64In == -64 );
    TEST_CHECK( ui64In == 64 );
}

void IORecord::Check() const
{
    CheckIntegers();
    TEST_CHECK( fIn == 1.0 );
    TEST_CHECK( dIn == 2.0 );
    TEST_CHECK( sQorIn == "QorString value" );
    TEST_CHECK( sAsciiIn == "AsciiString value" );
    TEST_CHECK( sUnicodeIn == L"UnicodeString value" );
}

void IORecord::CheckText() const
{
    CheckIntegers();
    TEST_CHECK( sQorIn == "QorString" );
}
