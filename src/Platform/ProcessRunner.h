// ProcessRunner.h - the stand-in of CreateProcess and the wait for the child's exit code.
#pragma once

#include "Infrastructure/QorCore/Export.h"

#include <string>
#include <vector>

namespace Qor {
namespace Platform {

// Splits a command line into its arguments by the Windows rules: blanks (space, tab) separate
// arguments outside double quotes; before a double quote, 2n backslashes give n backslashes and the
// quote toggles quoting, 2n+1 give n backslashes and a literal quote; other backslashes are
// literal; a pair of quotes makes an empty argument. The program's name is split the same way.
QORCORE_INTERNAL std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The file that runs for `program`: a name holding a "/" is the path it names; any other is looked
// up first in `programDirectory`, then in each absolute entry of `searchPath` (a PATH value), and
// never in the current directory (empty and relative entries mean it and are skipped). In each
// directory the name as given is tried before the name without a trailing ".exe". Only executable
// regular files count; empty when none is found.
QORCORE_INTERNAL std::string ResolveProgram(const std::string& program, const std::string& programDirectory,
                                            const std::string& searchPath);

// Runs the command line as a child process, without a shell: the program is resolved with the
// directory of the running program's file and this process's PATH; the child gets this process's
// environment, working directory and standard descriptors, no other descriptor. Waits without
// limit for it and returns its exit status; -1 when it cannot be started, is ended by a signal, or
// the wait fails.
QORCORE_INTERNAL int RunCommandLine(const std::string& commandLine);

} // namespace Platform
} // namespace Qor
