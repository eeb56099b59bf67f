// SupportProbe.cpp - the probe program of the support library's tests: each mode shows one thing
// that a child process can do to its parent.
#include "Platform/DebugOutput.h"
#include "Platform/NamedMutex.h"
#include "TestSupport/ProbeMain.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

namespace {

int EchoArguments(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        std::cout << "[" << argument << "]\n";
    }
    return 0;
}

// Writes "1" and "3" to standard output and "2" to standard error, in that order.
int Streams(const std::vector<std::string>&)
{
    std::fputs("1", stdout);
    std::fputs("2", stderr);
    std::fputs("3", stdout);
    return 0;
}

int PrintEnvironment(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const char* value = std::getenv(name.c_str());
        std::cout << name << (value == nullptr ? " unset" : std::string("=") + value) << "\n";
    }
    return 0;
}

int PrintWorkingDirectory(const std::vector<std::string>&)
{
    std::cout << std::filesystem::current_path().string();
    return 0;
}

int ExitWith(const std::vector<std::string>& arguments) { return std::stoi(arguments.at(0)); }

int RaiseSignal(const std::vector<std::string>& arguments)
{
    std::fputs("before the signal", stdout);
    std::raise(std::stoi(arguments.at(0)));
    return 0;
}

// Copies standard input to standard output as it arrives.
int CopyInput(const std::vector<std::string>&)
{
    char buffer[65536];
    for (std::size_t length; (length = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;) {
        std::fwrite(buffer, 1, length, stdout);
    }
    return 0;
}

int PrintDebugOutput(const std::vector<std::string>&)
{
    Qor::Platform::SetDebugOutputSink(&TestSupport::PrintDebugText);
    Qor::Platform::OutputDebugString("from the library");
    std::fputs("after", stdout);
    return 0;
}

// Makes the named mutex of the name given and leaves its object behind.
int MakeNamedMutex(const std::vector<std::string>& arguments)
{
    const Qor::Platform::NamedMutex mutex(arguments.at(0));
    std::cout << (mutex.IsValid() ? "made" : "not made");
    return mutex.IsValid() ? 0 : 1;
}

// The same for the name "$TMPDIR/" followed by the name given.
int MakeNamedMutexInTmpdir(const std::vector<std::string>& arguments)
{
    const char* folder = std::getenv("TMPDIR");
    return MakeNamedMutex({std::string(folder != nullptr ? folder : "/tmp") + "/" + arguments.at(0)});
}

[[noreturn]] void SleepForever()
{
    while (true) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

int Hang(const std::vector<std::string>&)
{
    std::fputs("hanging", stdout);
    SleepForever();
}

// Closes standard output and standard error, then hangs.
int CloseStreamsAndHang(const std::vector<std::string>&)
{
    std::fclose(stdout);
    std::fclose(stderr);
    SleepForever();
}

} // namespace

TestSupport::ProbeModes TestSupport::ProbeModeTable()
{
    return {
        {"echo", EchoArguments},
        {"streams", Streams},
        {"env", PrintEnvironment},
        {"cwd", PrintWorkingDirectory},
        {"exit", ExitWith},
        {"signal", RaiseSignal},
        {"copy-input", CopyInput},
        {"debug-output", PrintDebugOutput},
        {"named-mutex", MakeNamedMutex},
        {"mutex-in-tmpdir", MakeNamedMutexInTmpdir},
        {"hang", Hang},
        {"close-streams-and-hang", CloseStreamsAndHang},
    };
}
