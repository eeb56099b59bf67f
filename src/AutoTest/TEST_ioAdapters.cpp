// TEST_ioAdapters.cpp - the I/O suite's test of the adapters from standard streams and iterator ranges.
// clang-format off: the failure texts are the checks' source texts, spacing included.
#include "AutoTest/TEST_io.h"

#include "AutoTest/TEST_ioTypedValues.h"
#include "AutoTest/TEST_ioValues.h"
#include "Infrastructure/QorCore/BinaryStreamAdapter.h"
#include "Infrastructure/QorCore/DataStream.h"
#include "Infrastructure/QorCore/StringTools.h"
#include "Infrastructure/QorCore/TestCheck.h"

#include <boost/shared_array.hpp>

#include <sstream>
#include <string>

using Qor::Core::IteratorBinaryInputAdapter;

namespace {

const char kSentence[] = "The quick brown fox jumps over the lazy dog while five boxing wizards jump quickly, and a pack of "
                         "my box holds five dozen liquor jugs for the sphinx of black quartz to judge.";
static_assert(sizeof(kSentence) - 1 == 174, "the sentence read through the character adapter has 174 characters");

const int kNumInts = 5000;

// Typed values and strings written into a string stream and read back from it at once, through
// the two sides of one adapter.
void TestCharacterStreamAdapters()
{
    std::stringstream ss(std::ios::in | std::ios::out);
    Qor::Core::BinaryStreamAdapter<std::stringstream> adapter(ss);
    Qor::Core::DataOutputStream out(adapter);
    Qor::Core::DataInputStream in(adapter);
    const std::string sQor = "QorString value";
    const std::string sAscii = "AsciiString value";
    const Qor::Core::TUnicodeStr sUnicode = L"UnicodeString value";

    IOTypedValues values;
    values.Write(out);
    out << sQor << sAscii << sUnicode;

    std::string sQorIn;
    std::string sAsciiIn;
    Qor::Core::TUnicodeStr sUnicodeIn;
    values.Read(in);
    in >> sQorIn >> sAsciiIn >> sUnicodeIn;

    values.Check();
    TEST_CHECK( sQorIn == sQor );
    TEST_CHECK( sAsciiIn == sAscii );
    TEST_CHECK( sUnicodeIn == sUnicode );
}

// A sentence through the characters of a string, and ints as their bytes, least significant first.
void TestIteratorAdapters()
{
    std::string sOriginal = kSentence;
    IteratorBinaryInputAdapter<std::string::iterator> charAdapter(sOriginal.begin(), sOriginal.end());
    const boost::shared_array<char> charArray(new char[sOriginal.length() + 1]);
    charAdapter.Read(charArray.get(), static_cast<Qor::Core::int64>(sOriginal.length()));
    charArray[sOriginal.length()] = 0;
    TEST_CHECK( sOriginal == charArray.get() );

    const boost::shared_array<int> intArray(new int[kNumInts]);
    FillValues(intArray.get(), intArray.get() + kNumInts, 1, 1);
    IteratorBinaryInputAdapter<int*> intAdapter(intArray.get(), intArray.get() + kNumInts);
    const boost::shared_array<int> intArray2(new int[kNumInts]);
    intAdapter.Read(intArray2.get(), static_cast<Qor::Core::int64>(kNumInts * sizeof(int)));
    TestValues("int array iterator adapter", intArray2.get(), intArray2.get() + kNumInts, 1, 1);
}

} // namespace

void TEST_io::TestBinaryStreamAdapters()
{
    TestCharacterStreamAdapters();
    TestIteratorAdapters();
}
