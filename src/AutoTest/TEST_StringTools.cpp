// TEST_StringTools.cpp - the string-tools self-test suite.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_StringTools.h"

#include "Infrastructure/QorCore/NoDelete.h"
#include "Infrastructure/QorCore/StringTools.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace Qor::Core::StringTools;
using Qor::Core::TestEquals;

namespace {

// The names the failure texts spell.
typedef std::uint8_t uint8;
constexpr std::int32_t int32MIN = INT32_MIN;

} // namespace

TEST_StringTools::TEST_StringTools() : TestSuite("StringTools Tests")
{
    typedef Qor::Core::TestMethod<TEST_StringTools> Method;
    const boost::shared_ptr<TEST_StringTools> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("TestArray2Str", &TEST_StringTools::TestArray2Str, self)));
    AddTest(boost::shared_ptr<Method>(new Method("TestConversion", &TEST_StringTools::TestConversion, self)));
}

TEST_StringTools::~TEST_StringTools() = default;

void TEST_StringTools::TestArray2Str()
{
    std::vector<std::string> a;
    std::string s = "This one ain't it!";
    Array2Str(a, ',', s);
    TEST_CHECK( s == "" );

    std::string t = "entry one";
    a.push_back("entry one");
    s = "This one ain't it!";
    Array2Str(a, ',', s);
    TEST_CHECK( s == t );

    const char* const more[] = {"entry, the second", "3 ", " four", "apples lick doc", " \"the\" end "};
    const char* const escaped[] = {"entry\\, the second", "3 ", " four", "apples lick doc", " \"the\" end "};
    for (std::size_t i = 0; i < sizeof more / sizeof more[0]; ++i) {
        a.push_back(more[i]);
        t += std::string(",") + escaped[i];
        Array2Str(a, ',', s);
        TEST_CHECK( s == t );
    }
}

void TEST_StringTools::TestConversion()
{
    TEST_CHECK( (uint8)165 == ToByte( "165" ) );
    TEST_CHECK( (uint8)165 == ToByte( "0xA5" ) );
    TEST_CHECK( (uint8)165 == ToByte( "0xa5" ) );
    TEST_CHECK( (uint8)165 == ToByte( "0245" ) );
    TEST_CHECK( (uint8)165 == ToByte( "10100101", 2 ) );
    TEST_CHECK( (uint8)165 == ToByte( Qor::Core::TUnicodeStr(L"165") ) );
    TEST_CHECK( (uint8)165 == ToByte( Qor::Core::TUnicodeStr(L"0xA5") ) );
    TEST_CHECK( (uint8)165 == ToByte( Qor::Core::TUnicodeStr(L"0xa5") ) );
    TEST_CHECK( (uint8)165 == ToByte( Qor::Core::TUnicodeStr(L"0245") ) );
    TEST_CHECK( (uint8)165 == ToByte( Qor::Core::TUnicodeStr(L"10100101"), 2 ) );

    TEST_CHECK( (short)-1 == ToShort( "-1" ) );
    TEST_CHECK( (short)32767 == ToShort( "32767" ) );
    TEST_CHECK( (short)-32768 == ToShort( "-32768" ) );
    TEST_CHECK( (short)-1 == ToShort( Qor::Core::TUnicodeStr(L"-1") ) );
    TEST_CHECK( (short)32767 == ToShort( Qor::Core::TUnicodeStr(L"32767") ) );
    TEST_CHECK( (short)-32768 == ToShort( Qor::Core::TUnicodeStr(L"-32768") ) );

    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( "65535" ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( "0xffff" ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( "0177777" ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( "1111111111111111", 2 ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( Qor::Core::TUnicodeStr(L"65535") ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( Qor::Core::TUnicodeStr(L"0xffff") ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( Qor::Core::TUnicodeStr(L"0177777") ) );
    TEST_CHECK( (unsigned short)65535 == ToUnsignedShort( Qor::Core::TUnicodeStr(L"1111111111111111"), 2 ) );

    TEST_CHECK( -1 == ToInt( "-1" ) );
    TEST_CHECK( 2147483647 == ToInt( "2147483647" ) );
    TEST_CHECK( int32MIN == ToInt( "-2147483648" ) );
    TEST_CHECK( -1 == ToInt( Qor::Core::TUnicodeStr(L"-1") ) );
    TEST_CHECK( 2147483647 == ToInt( Qor::Core::TUnicodeStr(L"2147483647") ) );
    TEST_CHECK( int32MIN == ToInt( Qor::Core::TUnicodeStr(L"-2147483648") ) );

    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( "4294967295" ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( "0xffffffff" ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( "037777777777" ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( "11111111111111111111111111111111", 2 ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( Qor::Core::TUnicodeStr(L"4294967295") ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( Qor::Core::TUnicodeStr(L"0xffffffff") ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( Qor::Core::TUnicodeStr(L"037777777777") ) );
    TEST_CHECK( (unsigned int)0xffffffff == ToUnsignedInt( Qor::Core::TUnicodeStr(L"11111111111111111111111111111111"), 2 ) );

    TEST_CHECK( -1L == ToLong( "-1" ) );
    TEST_CHECK( 2147483647L == ToLong( "2147483647" ) );
    TEST_CHECK( (long)int32MIN == ToLong( "-2147483648" ) );
    TEST_CHECK( -1L == ToLong( Qor::Core::TUnicodeStr(L"-1") ) );
    TEST_CHECK( 2147483647L == ToLong( Qor::Core::TUnicodeStr(L"2147483647") ) );
    TEST_CHECK( (long)int32MIN == ToLong( Qor::Core::TUnicodeStr(L"-2147483648") ) );

    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( "4294967295" ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( "0xffffffff" ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( "037777777777" ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( "11111111111111111111111111111111", 2 ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( Qor::Core::TUnicodeStr(L"4294967295") ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( Qor::Core::TUnicodeStr(L"0xffffffff") ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( Qor::Core::TUnicodeStr(L"037777777777") ) );
    TEST_CHECK( (unsigned long)0xffffffff == ToUnsignedLong( Qor::Core::TUnicodeStr(L"11111111111111111111111111111111"), 2 ) );
    TestEquals( 5.5f, ToFloat( "5.5" ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( -0.25f, ToFloat( "-.25" ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( 1500000.0f, ToFloat( "1.5e6" ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( -0.0000015f, ToFloat( "-1.5e-6" ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( 5.5f, ToFloat( Qor::Core::TUnicodeStr(L"5.5") ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( -0.25f, ToFloat( Qor::Core::TUnicodeStr(L"-.25") ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( 1500000.0f, ToFloat( Qor::Core::TUnicodeStr(L"1.5e6") ), 1e-30f, QOR_CODE_CONTEXT() );
    TestEquals( -0.0000015f, ToFloat( Qor::Core::TUnicodeStr(L"-1.5e-6") ), 1e-30f, QOR_CODE_CONTEXT() );

    TestEquals( 5.5, ToDouble( "5.5" ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( -0.25, ToDouble( "-.25" ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( 1500000.0, ToDouble( "1.5e6" ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( -0.0000015, ToDouble( "-1.5e-6" ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( 5.5, ToDouble( Qor::Core::TUnicodeStr(L"5.5") ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( -0.25, ToDouble( Qor::Core::TUnicodeStr(L"-.25") ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( 1500000.0, ToDouble( Qor::Core::TUnicodeStr(L"1.5e6") ), 1e-100, QOR_CODE_CONTEXT() );
    TestEquals( -0.0000015, ToDouble( Qor::Core::TUnicodeStr(L"-1.5e-6") ), 1e-100, QOR_CODE_CONTEXT() );

    TEST_CHECK( ToBool( "1" ) );
    TEST_CHECK( ToBool( "t" ) );
    TEST_CHECK( ToBool( "true" ) );
    TEST_CHECK( ToBool( "T" ) );
    TEST_CHECK( ToBool( "TRUE" ) );
    TEST_CHECK( ToBool( "True" ) );
    TEST_CHECK( !ToBool( "0" ) );
    TEST_CHECK( !ToBool( "false" ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"1") ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"t") ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"true") ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"T") ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"TRUE") ) );
    TEST_CHECK( ToBool( Qor::Core::TUnicodeStr(L"True") ) );
    TEST_CHECK( !ToBool( Qor::Core::TUnicodeStr(L"0") ) );
    TEST_CHECK( !ToBool( Qor::Core::TUnicodeStr(L"false") ) );
}
