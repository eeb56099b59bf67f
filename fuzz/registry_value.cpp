// registry_value.cpp - a stored password's value file of any content, read back with LoadPassword:
// too short a file is refused, any other gives as many characters as it holds data bytes.
#include "FuzzSupport.h"

#include "Infrastructure/QorCore/Encryptor.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A private store for the run, with the key folder of the value made.
std::string ValueFile()
{
    static const std::string file = [] {
        char folder[] = "/tmp/qorcore-fuzz-registry-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            QorFuzz::Fail("a temporary store can be made");
        }
        ::setenv("QORCORE_REGISTRY_DIR", folder, 1);
        const std::string hive = std::string(folder) + "/HKEY_CURRENT_USER";
        ::mkdir(hive.c_str(), 0700);
        ::mkdir((hive + "/fuzz").c_str(), 0700);
        return hive + "/fuzz/=value";
    }();
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto encryptor = Qor::Core::Encryptor::Acquire("", Qor::Core::Encryptor::eRSA_FULL, "");
    const std::string file = ValueFile();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    QorFuzz::Require(out != nullptr && std::fwrite(data, 1, size, out) == size && std::fclose(out) == 0,
                     "the value file can be written");
    std::string password = "before";
    const bool loaded = encryptor->LoadPassword(password, "fuzz\\", "value", MSWindows::HKEY_CURRENT_USER);
    if (size <= 4) {
        QorFuzz::Require(!loaded && password == "before", "a value without data is refused");
    } else if (size == 5 && data[4] == 0) {
        QorFuzz::Require(loaded && password.empty(), "one zero byte is the empty password");
    } else {
        QorFuzz::Require(loaded && password.size() == size - 4, "the password has a character per data byte");
    }
    return 0;
}
