// PrintDebugText.h - a debug-output sink for probe programs: "[debug] <text>" on standard output.
#pragma once

#include <cstring>
#include <unistd.h>

// Exit handlers call it: it writes straight to the descriptor.
inline void PrintDebugText(const char* text)
{
    const char prefix[] = "[debug] ";
    (void)!write(STDOUT_FILENO, prefix, sizeof prefix - 1);
    (void)!write(STDOUT_FILENO, text, std::strlen(text));
    (void)!write(STDOUT_FILENO, "\n", 1);
}
