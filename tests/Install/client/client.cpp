// client.cpp - starts the installed library, raises and catches an error, and stops it.
#include "Infrastructure/QorCore/QorCore.h"

#include <cstring>
#include <iostream>

int main()
{
    InitializeQorCore();
    bool caught = false;
    try {
        Qor::Core::InvalidParameter("p", 1).RaiseError(QOR_CODE_CONTEXT(), "Client", false);
    } catch (const Qor::Core::InvalidParameter& e) {
        caught = std::strcmp(e.what(), "Invalid Parameter: p = 1") == 0;
    }
    ShutdownQorCore();
    std::cout << (caught ? "client ok" : "client failed") << std::endl;
    return caught ? 0 : 1;
}
