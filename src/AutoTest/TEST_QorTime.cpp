// TEST_QorTime.cpp - the time self-test suite.
// clang-format off: each check keeps the layout of its table row.
#include "Infrastructure/QorCore/TEST_QorTime.h"

#include "Infrastructure/QorCore/Elapse.h"
#include "Infrastructure/QorCore/TestCheck.h"
#include "Infrastructure/QorCore/TestMethod.h"
#include "Infrastructure/QorCore/Time.h"
#include "Infrastructure/QorCore/UnitizedValue.h"

#include <cmath>
#include <ostream>
#include <streambuf>

using Qor::Core::Elapse;
using Qor::Core::TestEquals;
using Qor::Core::Time;
using Qor::Core::UnitizedValue;

namespace {

// A stream buffer over a character array of fixed size: writing past its end fails.
class ArrayBuffer : public std::streambuf {
public:
    // The base class is given only a put area and overflow is not overridden, so the inherited
    // overflow reports end-of-file once `size` characters are stored and the stream above goes
    // bad. The buffer doesn't own the array, which must outlive it.
    ArrayBuffer(char* data, std::size_t size) { setp(data, data + size); }
};

// Within one millionth of the value obtained.
bool Near(double obtained, double expected) { return std::fabs(obtained - expected) < obtained / 1000000; }

} // namespace

TEST_QorTime::TEST_QorTime() : TestSuite("Qor::Core::Time Tests")
{
    typedef Qor::Core::TestMethod<TEST_QorTime> Method;
    // The tests hold a shared pointer to the suite, whose lifetime they must not control. With a
    // deleter given, the last release calls that object in place of `delete this`.
    const boost::shared_ptr<TEST_QorTime> self(this, Qor::Core::NoDelete());
    AddTest(boost::shared_ptr<Method>(new Method("Test Qor::Core::Time", &TEST_QorTime::TestQorTime, self)));
    AddTest(boost::shared_ptr<Method>(new Method("Test Elapse", &TEST_QorTime::TestQorElapse, self)));
}

TEST_QorTime::~TEST_QorTime() = default;

void TEST_QorTime::TestQorTime()
{
    const Elapse zero(0, Elapse::Seconds);
    const Time t1(12, 23, 2004, zero);
    const Time t2(8, 23, 1998, zero);
    // Hours, minutes, seconds and nanoseconds. Added to midnight of t2, this gives 1998/08/23
    // 02:33:17.123, the value that t3 and the later text checks rely on.
    const Elapse e(2, 33, 17, 123 * Time::NSEC_PER_MSEC);
    const Time t3 = t2 + e;
    Time t4(t3);

    TEST_CHECK(t1.Year() == 2004, "Year (12,23,2004)");
    TEST_CHECK(t1.Month() == 12, "Month (12,23,2004)");
    TEST_CHECK(t1.Day() == 23, "Day (12,23,2004)");
    TEST_CHECK(t1.Hour() == 0, "Hour (12,23,2004)");
    TEST_CHECK(t1.Minute() == 0, "Minute (12,23,2004)");
    TEST_CHECK(t1.Second() == 0, "Second (12,23,2004)");

    TEST_CHECK(t2.Year() == 1998, "Year (8,23,1998)");
    TEST_CHECK(t2.Month() == 8, "Month (8,23,1998)");
    TEST_CHECK(t2.Day() == 23, "Day (8,23,1998)");
    TEST_CHECK(t2.Hour() == 0, "Hour (8,23,1998)");
    TEST_CHECK(t2.Minute() == 0, "Minute (8,23,1998)");
    TEST_CHECK(t2.Second() == 0, "Second (8,23,1998)");

    TEST_CHECK(t3.Year() == 1998 && t3.Month() == 8 && t3.Day() == 23 && t3.Hour() == 2 && t3.Minute() == 33 && t3.Second() == 17,
               "Time(const Time &t), operator+");
    TEST_CHECK(t4.Year() == 1998 && t4.Month() == 8 && t4.Day() == 23 && t4.Hour() == 2 && t4.Minute() == 33 && t4.Second() == 17,
               "operator=");

    TEST_CHECK(t3 == t4 && !(t3 == t2), "operator==");
    TEST_CHECK(t3 != t2 && !(t3 != t4), "operator!=");
    // Each ordering operator is tried on an unequal pair both ways round and on the equal pair t3
    // and t4, which separates the strict forms from the ones that accept equality.
    TEST_CHECK(t3 > t2 && !(t2 > t3) && !(t4 > t3), "operator>");
    TEST_CHECK(t3 >= t2 && t3 >= t4 && !(t2 >= t3), "operator>=");
    TEST_CHECK(t2 < t3 && !(t3 < t2) && !(t3 < t4), "operator<");
    TEST_CHECK(t2 <= t3 && t4 <= t3 && !(t3 <= t2), "operator<=");

    TEST_CHECK(t3 - t2 == e, "operator-(const Time &t)");
    // From here t4 moves between two known values: 02:33:17.123 less e is midnight (t2), plus e is
    // t3 again, less e is t2. Each check starts from the result of the one before, so the order
    // matters.
    t4 = t3 - e;
    TEST_CHECK(t4 == t2, "operator-(const Elapse &e)");
    t4 += e;
    TEST_CHECK(t4 == t3, "operator+=(const Elapse &e)");
    t4 -= e;
    TEST_CHECK(t4 == t2, "operator-=(const Elapse &e)");
    // Compare must return exactly -1, 0 or 1; a result that merely has the right sign fails. This
    // line still needs t4 equal to t2.
    TEST_CHECK(t2.Compare(t4) == 0 && t2.Compare(t3) == -1 && t3.Compare(t2) == 1, "Compare");

    t4 = Time(8, 23, 1998, e);
    TEST_CHECK(t4 == t3, "Time(e_uint16 month, e_uint16 day, e_uint16 year, Elapse e)");
    // The month is a single 0 and the day is empty, so parsing must report failure. The good text
    // that follows then has to set t4 fully, whatever the failed attempt left in it.
    TEST_CHECK(!t4.ParseString("1998/0//23 02:33:17.123"), "ParseString bad string test");
    TEST_CHECK(t4.ParseString("1998/08/23 02:33:17.123"), "ParseString test");
    TEST_CHECK(t4 == t3, "ParseString test");
    TEST_CHECK(t4.ToString() == "1998/08/23 02:33:17.123", "oString test");

    t4 = Time();
    TEST_CHECK(t4 > t2, "Time() - current time");

    char buffer[100] = {};
    ArrayBuffer array(buffer, sizeof buffer);
    std::ostream out(&array);
    // The null character ends the text inside the array, so the next line can compare the array as
    // a C string.
    out << t4 << '\0';
    TEST_CHECK(t4.ToString() == buffer, "operator <<");
}

void TEST_QorTime::TestQorElapse()
{
    // The tick arrives with its own unit. It is converted to seconds before being read as a plain
    // double, since `delta` is used beside values obtained in seconds.
    UnitizedValue<double> tickSize = Qor::Core::GetTimeTickSize();
    tickSize.ConvertTo("Second");
    const double delta = tickSize;
    const Qor::Core::int64 tick = Qor::Core::GetTimeTickSize_ns(Time::eGENERIC_TICKS);

    Elapse e1;
    TEST_CHECK(e1.GetElapsed(Elapse::Seconds) == 0.0, "Test default constructor");
    Elapse e5(5, Elapse::Seconds);
    TestEquals(5.0, e5.GetElapsed(Elapse::Seconds), delta, QOR_CODE_CONTEXT());
    // 1 h 2 min 3 s is 3600 + 120 + 3 = 3723 s, and the last argument adds 4 ns. The expected
    // value is put together from the same two parts in different units.
    const Elapse e2(1, 2, 3, 4);
    UnitizedValue<double> expected(3723.0, "Second");
    expected += UnitizedValue<double>(4.0, "Nanosecond");
    expected.ConvertTo("Second");
    TestEquals(static_cast<double>(expected), e2.GetElapsed(Elapse::Seconds), delta, QOR_CODE_CONTEXT());
    const Elapse e3(e2);
    TEST_CHECK(e2 == e3, "Test copy constructor");
    e5 = e1;
    TEST_CHECK(e5 == e1, "Test assignment operator");

    // Fractions are whole clock ticks, so a and b differ by exactly one tick. b has more ticks
    // than c but fewer seconds, which makes the seconds decide their order; d repeats a's value in
    // another object.
    const Elapse a(0, 0, 1, tick);
    const Elapse b(0, 0, 1, 2 * tick);
    const Elapse c(0, 0, 2, tick);
    const Elapse d(0, 0, 1, tick);
    TEST_CHECK(a == a, "Test == same");
    TEST_CHECK(a == d, "Test == identical");
    TEST_CHECK(!(b == d), "Test == not equal");
    TEST_CHECK(!(a != a), "Test != same");
    TEST_CHECK(!(a != d), "Test != identical");
    TEST_CHECK(b != d, "Test != not equal");
    TEST_CHECK(a <= a, "Test <= same");
    TEST_CHECK(a <= d, "Test <= identical");
    TEST_CHECK(b <= c, "Test <= less");
    TEST_CHECK(!(c <= b), "Test <= more");
    TEST_CHECK(a >= a, "Test >= same");
    TEST_CHECK(a >= d, "Test >= identical");
    TEST_CHECK(!(b >= c), "Test >= less");
    TEST_CHECK(c >= b, "Test >= more");
    TEST_CHECK(!(a < a), "Test < same");
    TEST_CHECK(!(a < d), "Test < identical");
    TEST_CHECK(b < c, "Test < less");
    TEST_CHECK(!(c < b), "Test < more");
    TEST_CHECK(!(a > a), "Test > same");
    TEST_CHECK(!(a > d), "Test > identical");
    TEST_CHECK(!(b > c), "Test > less");
    TEST_CHECK(c > b, "Test > more");

    // The four values are 1, 2, 3 and 4 times one second plus one tick, so sums and differences
    // land exactly on another of them: p + q is r, and s - q is q.
    Elapse p(0, 0, 1, tick);
    const Elapse q(0, 0, 2, 2 * tick);
    const Elapse r(0, 0, 3, 3 * tick);
    Elapse s(0, 0, 4, 4 * tick);
    TEST_CHECK(p + q == r, "Test +");
    TEST_CHECK(q - p == p, "Test -");
    // The right operand is the object being changed, so the addition must cope with aliasing. It
    // doubles p, which gives q.
    p += p;
    TEST_CHECK(p == q, "Test +=");
    s -= q;
    TEST_CHECK(s == q, "Test -=");

    Elapse x;
    x.Assign(4222, Elapse::Milliseconds);
    TEST_CHECK(Near(x.GetElapsed(Elapse::Milliseconds), 4222), "Test GetElapsed MilliSeconds");
    TEST_CHECK(Near(x.GetElapsed(Elapse::Seconds), 4.222), "Test GetElapsed Seconds");
    TEST_CHECK(Near(x.GetElapsed(Elapse::Microseconds), 4222000), "Test GetElapsed MicroSeconds");
    x.Assign(4222, Elapse::Microseconds);
    TEST_CHECK(Near(x.GetElapsed(Elapse::Nanoseconds), 4222000), "Test GetElapsed NanoSeconds");
    // 4222 s is 4222 / 60 = 70.3667 minutes and 4222 / 3600 = 1.17278 hours. Below, 4222 minutes
    // divided by 1440 gives 2.93194 days.
    x.Assign(4222, Elapse::Seconds);
    TEST_CHECK(Near(x.GetElapsed(Elapse::Minutes), 70.36666666666666), "Test GetElapsed Minutes");
    TEST_CHECK(Near(x.GetElapsed(Elapse::Hours), 1.1727777777777777), "Test GetElapsed Hours");
    x.Assign(4222, Elapse::Minutes);
    TEST_CHECK(Near(x.GetElapsed(Elapse::Days), 2.9319444444444445), "Test GetElapsed Days");

    // The text form has to keep the nine ticks as well as 5 h 4 min 3 s, because the parsed value
    // is compared for exact equality.
    const Elapse y(5, 4, 3, 9 * tick);
    Elapse z(0, Elapse::Seconds);
    z.ParseString(y.ToString());
    TEST_CHECK(z == y, "Elapse::ParseString failure");
}
