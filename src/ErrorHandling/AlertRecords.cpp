// AlertRecords.cpp - error handlers, the per-class records of errors and warnings and their orderings.
#include "Infrastructure/QorCore/AlertRecords.h"

namespace Qor {
namespace Core {

// Per-class bookkeeping for alerts: a record holds the class name, category and raise count, to
// which errors add severity and handlers, and warnings a limit with its counters. A record may
// begin without identity and take it from the first alert raised. The orderings at the end rank
// records for reports.
ErrorHandler::ErrorHandler() = default;

ErrorHandler::~ErrorHandler() = default;

void ErrorHandler::HandledByPrior(Error&) {}

void ErrorHandler::HandledByLatter(Error&) {}

AlertRecord::AlertRecord(const std::string& className, const std::string& category)
    : m_className(className), m_category(category), m_raisedCount(0)
{
}

AlertRecord::AlertRecord(const AlertInfo& alert) : m_raisedCount(0) { TakeIdentity(alert); }

AlertRecord::~AlertRecord() = default;

void AlertRecord::TakeIdentity(const AlertInfo& alert)
{
    // typeid on the reference gives the alert's dynamic class, so records name the derived class
    // and not AlertInfo.
    m_className = ReadableTypeName(typeid(alert));
    m_category = alert.GetData(AlertInfo::sCATEGORY);
}

void AlertRecord::CountRaise()
{
    // The count stops at its maximum. Wrapping to 0 would make the record look never raised and
    // drop it from the reports.
    if (m_raisedCount != 0xFFFFFFFFu) {
        ++m_raisedCount;
    }
}

ErrorRecord::ErrorRecord() = default;

// The base constructor runs its own TakeIdentity, which knows nothing of severity, so that is set
// here.
ErrorRecord::ErrorRecord(const Error& error) : AlertRecord(error), m_severity(error.GetData(AlertInfo::sSEVERITY)) {}

ErrorRecord::~ErrorRecord() = default;

void ErrorRecord::TakeIdentity(const Error& error)
{
    AlertRecord::TakeIdentity(error);
    m_severity = error.GetData(AlertInfo::sSEVERITY);
}

WarningRecord::WarningRecord() : m_silencedCount(0), m_maxWarnings(GetInfiniteWarnings()), m_warningCount(0) {}

WarningRecord::WarningRecord(const Warning& warning)
    : AlertRecord(warning), m_silencedCount(0), m_maxWarnings(GetInfiniteWarnings()), m_warningCount(0)
{
}

WarningRecord::~WarningRecord() = default;

bool WarningRecord::ShouldWarningBeRaised()
{
    // With a limit of 3 the first three calls return true and bring the count to 3; the fourth
    // finds 3 > 3 false and is counted as silenced. A limit of 0 silences every call.
    if (m_maxWarnings == GetInfiniteWarnings() || m_maxWarnings > m_warningCount) {
        ++m_warningCount;
        return true;
    }
    ++m_silencedCount;
    return false;
}

namespace {

// Most often raised first, ties by class name: (5, B), (5, C), (2, A). The name keeps classes with
// equal counts distinct in a sorted set.
bool CountThenClass(const AlertRecord& left, const AlertRecord& right)
{
    if (left.GetRaisedCount() != right.GetRaisedCount()) {
        return left.GetRaisedCount() > right.GetRaisedCount();
    }
    return left.GetClass() < right.GetClass();
}

} // namespace

bool SSortErrors::operator()(const ErrorRecord& left, const ErrorRecord& right) const
{
    return CountThenClass(left, right);
}

bool SSortWarnings::operator()(const WarningRecord& left, const WarningRecord& right) const
{
    return CountThenClass(left, right);
}

} // namespace Core
} // namespace Qor
