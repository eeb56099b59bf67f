// CommandLine.cpp - the Windows rules for splitting a command line into arguments.
#include "Platform/ProcessRunner.h"

#include <algorithm>

namespace Qor {
namespace Platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Appends what the run of backslashes starting at `start` stands for and returns the index after
// it: halved before a quote, with the quote itself when the run is odd; as written otherwise.
std::size_t AppendBackslashes(const std::string& line, std::size_t start, std::string& current)
{
    const std::size_t end = std::min(line.find_first_not_of('\\', start), line.size());
    const std::size_t run = end - start;
    const bool beforeQuote = end < line.size() && line[end] == '"';
    current.append(beforeQuote ? run / 2 : run, '\\');
    if (beforeQuote && run % 2 == 1) {
        current += '"';
        return end + 1;
    }
    return end;
}

} // namespace

std::vector<std::string> SplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < commandLine.size();) {
        const char c = commandLine[i];
        if (IsBlank(c) && !quoted) {
            if (inArgument) {
                arguments.push_back(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            i = AppendBackslashes(commandLine, i, current);
        } else if (c == '"') {
            quoted = !quoted;
            ++i;
        } else {
            current += c;
            ++i;
        }
    }
    if (inArgument) {
        arguments.push_back(current);
    }
    return arguments;
}

} // namespace Platform
} // namespace Qor
