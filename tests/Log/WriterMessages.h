// WriterMessages.h - what the writer processes of the kill run log, so that the test can check it.
#pragma once

#include <string>

namespace LogTest {

// How many entries each writer process logs before it waits to be stopped.
constexpr int kEntriesPerWriter = 25;

// A fixed mix of the writer's id and the entry's number, to vary sizes and pauses.
inline unsigned WriterMix(int id, int n)
{
    return (static_cast<unsigned>(id) * 2654435761u) ^ (static_cast<unsigned>(n + 1) * 40503u);
}

// The message of entry `n` of writer `id`: "<id>-<n>-" and then "p" up to 50 to 6000 bytes.
inline std::string WriterMessage(int id, int n)
{
    std::string message = std::to_string(id) + "-" + std::to_string(n) + "-";
    message.resize(50 + WriterMix(id, n) % 5951, 'p');
    return message;
}

} // namespace LogTest
