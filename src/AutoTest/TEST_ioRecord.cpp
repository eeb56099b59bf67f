// TEST_ioRecord.cpp - writing, reading and checking the record of the I/O suite's writer threads.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_ioRecord.h"

#include "Infrastructure/QorCore/TestCheck.h"

#include <istream>
#include <ostream>

namespace {

const char cOut = 'a';
const short siOut = -16;
const unsigned short usiOut = 16;
const int iOut = -32;
const unsigned int uiOut = 32;
const Qor::Core::int64 i64Out = -64;
const Qor::Core::uint64 ui64Out = 64;
const float fOut = 1.0f;
const double dOut = 2.0;
const char* const kQor = "QorString value";
const char* const kAscii = "AsciiString value";
const wchar_t* const kUnicode = L"UnicodeString value";

} // namespace

void IORecord::WriteHead(Qor::Core::DataOutputStream& out)
{
    out << cOut << siOut << usiOut << iOut << uiOut << i64Out;
}

void IORecord::WriteTail(Qor::Core::DataOutputStream& out)
{
    out << ui64Out << fOut << dOut << std::string(kQor) << std::string(kAscii) << Qor::Core::TUnicodeStr(kUnicode);
}

void IORecord::Write(Qor::Core::DataOutputStream& out)
{
    WriteHead(out);
    WriteTail(out);
}

void IORecord::WriteText(std::ostream& out)
{
    out << cOut << ' ' << siOut << ' ' << usiOut << ' ' << iOut << ' ' << uiOut << ' ' << i64Out << ' ' << ui64Out
        << kQor;
}

void IORecord::ReadNumbers(Qor::Core::DataInputStream& in)
{
    in >> cIn >> siIn >> usiIn >> iIn >> uiIn >> i64In >> ui64In >> fIn >> dIn;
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
