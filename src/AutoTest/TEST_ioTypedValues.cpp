// TEST_ioTypedValues.cpp - writing, reading and checking the I/O suite's typed values.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_ioTypedValues.h"

#include "Infrastructure/QorCore/TestCheck.h"

void IOTypedValues::Write(Qor::Core::DataOutputStream& out) const
{
    out << cOut << siOut << usiOut << iOut << uiOut << i64Out << ui64Out << fOut << dOut;
}

void IOTypedValues::Read(Qor::Core::DataInputStream& in)
{
    in >> cIn >> siIn >> usiIn >> iIn >> uiIn >> i64In >> ui64In >> fIn >> dIn;
}

void IOTypedValues::Check() const
{
    TEST_CHECK( cIn == cOut );
    TEST_CHECK( siIn == siOut );
    TEST_CHECK( usiIn == usiOut );
    TEST_CHECK( iIn == iOut );
    TEST_CHECK( uiIn == uiOut );
    TEST_CHECK( i64In == i64Out );
    TEST_CHECK( ui64In == ui64Out );
    TEST_CHECK( fIn == fOut );
    TEST_CHECK( dIn == dOut );
}
