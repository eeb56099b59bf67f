// WideText.h - widens the ASCII test texts so that one table checks the narrow and the wide forms.
#pragma once

#include "Infrastructure/QorCore/StringTools.h"

#include <string>
#include <vector>

inline Qor::Core::TUnicodeStr Wide(const std::string& text) { return Qor::Core::TUnicodeStr(text.begin(), text.end()); }

inline std::vector<Qor::Core::TUnicodeStr> Wide(const std::vector<std::string>& texts)
{
    std::vector<Qor::Core::TUnicodeStr> wide;
    for (const auto& text : texts) {
        wide.push_back(Wide(text));
    }
    return wide;
}
