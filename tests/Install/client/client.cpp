// client.cpp - starts the installed library, raises and catches an error, converts a unit value
// (whose members the library exports from its explicit instantiation), and stops it.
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
    Qor::Core::UnitizedValue<double> length(2, "Mile");
    length.ConvertTo("Meter");
    const bool converted = length.ToString() == "3218.69 m";
    ShutdownQorCore();
    const bool ok = caught && converted;
    std::cout << (ok ? "client ok" : "client failed") << std::endl;
    return ok ? 0 : 1;
}
