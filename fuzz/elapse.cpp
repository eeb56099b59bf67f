// elapse.cpp - Elapse::ParseString on any text; a parsed span reads back from its own exchange form.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/Elapse.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Qor::Core::Elapse;
    Elapse span(7, Elapse::Seconds);
    const Elapse before = span;
    if (!span.ParseString(QorFuzz::Text(data, size))) {
        QorFuzz::Require(span == before, "a refused text leaves the span unchanged");
        return 0;
    }
    Elapse again;
    QorFuzz::Require(again.ParseString(span.ToString()) && again == span, "ParseString(ToString()) gives the span back");
    std::ostringstream people;
    people << span;
    return 0;
}
