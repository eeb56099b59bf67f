// Logger.h - the logger interface and the logger of one dotted path.
#pragma once

#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/LogEntry.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

// What every logger offers: its dotted path, its name and its severity filter mask.
class QORCORE_API IQorLogger {
public:
    virtual std::string GetPath() const = 0;
    // The last component of the path.
    virtual std::string GetName() const = 0;
    // Bit n lets severity n through.
    virtual std::uint32_t GetSeverityFilters() const = 0;
    virtual void SetSeverityFilters(std::uint32_t mask) = 0;
    virtual ~IQorLogger();
};

namespace Qor {
namespace Core {

class FormatOnce;
class LogManager;

// The logger of one dotted path such as "Qor.Core.Thread". Loggers are made by the log manager
// (LogManager::GetLogger) and shared by pointer. Every operation may run on any thread at once:
// path and name never change, and the mask is an atomic.
class QORCORE_API Logger : public IQorLogger {
public:
    // The mask of a new logger: Alarm, Error, Warning and Informational.
    static constexpr std::uint32_t sDEFAULT_SEVERITY_FILTERS = 46;

    Logger& operator=(const Logger& other);
    ~Logger() override;

    std::string GetPath() const override;
    std::string GetName() const override;
    std::uint32_t GetSeverityFilters() const override;
    // Replaces this logger's mask only; the log services set it when they register the logger.
    void SetSeverityFilters(std::uint32_t mask) override;

    // Whether bit `severity` of the mask is set.
    bool IsEnabledFor(QorLogSeverityEnum severity) const;

    // Writes a printf-style message when the mask lets the severity through; otherwise returns at
    // once without formatting. The text is formatted only when the log manager needs it. While the
    // library unloads, or when no log manager exists, the message goes to standard output as
    // "Log message during QorCore.dll shutdown:", "Logger: <path>", "Severity: <n>" and
    // "Message: <text>", each but the last followed by a line end. Never throws.
    void WriteLog(QorLogSeverityEnum severity, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // The same with the format in a string; the compiler cannot check its arguments.
    void WriteLog(QorLogSeverityEnum severity, std::string format, ...);
    // The same for a caller that holds a variable argument list; the text is formatted at once.
    void WriteLogVarArgs(QorLogSeverityEnum severity, std::string format, va_list args);

protected:
    // Name: the text after the last "." (a path without a dot is its own name). Mask 46.
    explicit Logger(const std::string& path);
    Logger(const Logger& other);
    // Copies path, name and mask through the other logger's accessors.
    Logger& operator=(const IQorLogger& other);

private:
    friend class LogManager;

    void WriteFormatted(QorLogSeverityEnum severity, const char* format, va_list args);
    static void DoWriteLog(QorLogSeverityEnum severity, FormatOnce& message, const std::string& path);

    std::string m_path;
    std::string m_name;
    std::atomic<std::uint32_t> m_mask;
};

} // namespace Core
} // namespace Qor
