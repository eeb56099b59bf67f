// Logger.cpp - the logger of one dotted path: filtering, deferred formatting, the unload fallback.
#include "Infrastructure/QorCore/Logger.h"

#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/LogManager.h"
#include "Infrastructure/QorCore/ProcessFlags.h"
#include "Platform/CancellationDisabled.h"

#include <iostream>

// Filters the messages of one logger by a severity mask and passes those that remain to the log
// manager. The write methods test the mask first, then wrap format and arguments, or finished
// text, in a FormatOnce, and all end in DoWriteLog. That hands the message to the manager, which
// queues or delivers it, and prints it to standard output when no manager accepts it. The mask is
// atomic, so filters can change while other threads write.
IQorLogger::~IQorLogger() = default;

namespace Qor {
namespace Core {

namespace {

// With no log manager to take it (unload, or after shut-down) the message goes to standard output.
// The thread cannot be cancelled meanwhile, so the handlers below see no cancellation.
void WriteToStandardOutput(QorLogSeverityEnum severity, FormatOnce& message, const std::string& path) noexcept
{
    const Platform::CancellationDisabled noCancellation;
    try {
        std::cout << "Log message during QorCore.dll shutdown:\n"
                  << "Logger: " << path << "\n"
                  << "Severity: " << static_cast<int>(severity) << "\n"
                  << "Message: " << message.GetText() << std::flush;
    } catch (...) {
        // Getting the text may be what failed, so this second attempt prints the raw format string
        // instead, with a marker in place of a null one.
        try {
            std::string text;
            FormatString(text,
                         "A formatting error occurred while writing a log message from logger <%s> during "
                         "QorCore.dll shutdown\nThe formatting string is:\n\t%s",
                         path.c_str(), message.GetFormat() ? message.GetFormat() : "!!!NULL!!!");
            std::cout << text << std::endl;
        } catch (...) {
            // Standard output itself fails: there is nowhere left to report to.
        }
    }
}

// The part after the last dot: "Qor.Core.LogManager" gives "LogManager", a path without a dot is
// its own name, and one ending in a dot gives an empty name.
std::string NameOf(const std::string& path)
{
    const std::string::size_type dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

} // namespace

Logger::Logger(const std::string& path)
    : m_path(path), m_name(NameOf(path)), m_mask(sDEFAULT_SEVERITY_FILTERS)
{
}

Logger::Logger(const Logger& other)
    : IQorLogger(other), m_path(other.m_path), m_name(other.m_name), m_mask(other.GetSeverityFilters())
{
}

Logger& Logger::operator=(const Logger& other)
{
    m_path = other.m_path;
    m_name = other.m_name;
    SetSeverityFilters(other.GetSeverityFilters());
    return *this;
}

Logger& Logger::operator=(const IQorLogger& other)
{
    m_path = other.GetPath();
    m_name = other.GetName();
    SetSeverityFilters(other.GetSeverityFilters());
    return *this;
}

Logger::~Logger() = default;

std::string Logger::GetPath() const { return m_path; }

std::string Logger::GetName() const { return m_name; }

// The mask guards no other data, so relaxed order is enough: a later write sees a new mask.
std::uint32_t Logger::GetSeverityFilters() const { return m_mask.load(std::memory_order_relaxed); }

void Logger::SetSeverityFilters(std::uint32_t mask) { m_mask.store(mask, std::memory_order_relaxed); }

bool Logger::IsEnabledFor(QorLogSeverityEnum severity) const
{
    const int bit = static_cast<int>(severity);
    // Severity n is bit n of the mask, so 3 tests 1u << 3 = 8. The range is tested first because
    // shifting a 32-bit value by a negative count or by 32 or more is undefined.
    return bit >= 0 && bit < 32 && (GetSeverityFilters() & (1u << bit)) != 0;
}

void Logger::WriteLog(QorLogSeverityEnum severity, const char* format, ...)
{
    if (!IsEnabledFor(severity)) {
        return;
    }
    va_list args;
    va_start(args, format);
    WriteFormatted(severity, format, args);
    va_end(args);
}

void Logger::WriteLog(QorLogSeverityEnum severity, std::string format, ...)
{
    if (!IsEnabledFor(severity)) {
        return;
    }
    va_list args;
    va_start(args, format);
    WriteFormatted(severity, format.c_str(), args);
    va_end(args);
}

void Logger::WriteLogVarArgs(QorLogSeverityEnum severity, std::string format, va_list args)
{
    if (!IsEnabledFor(severity)) {
        return;
    }
    std::string text;
    FormatStringVarArgs(text, format.c_str(), args);
    FormatOnce message(text);
    DoWriteLog(severity, message, m_path);
}

void Logger::WriteFormatted(QorLogSeverityEnum severity, const char* format, va_list args)
{
    // The arguments are valid only until the caller's va_end. The manager takes the text on this
    // thread before it queues the entry, so nothing queued refers to them.
    FormatOnce message(format, args);
    DoWriteLog(severity, message, m_path);
}

void Logger::DoWriteLog(QorLogSeverityEnum severity, FormatOnce& message, const std::string& path)
{
    LogManager* manager = IsUnloading() ? nullptr : LogManager::Instance();
    // False means the manager refused the call. An entry dropped because the queue is full still
    // returns true, so it is not printed here.
    if (manager == nullptr || !manager->WriteLog(severity, message, path, "plain")) {
        WriteToStandardOutput(severity, message, path);
    }
}

} // namespace Core
} // namespace Qor
