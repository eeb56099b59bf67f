// UnitDictionaryContents.h - read access to a dictionary's indexes, for checks of its content.
#pragma once

#include "Infrastructure/QorCore/UnitDictionary.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Qor {
namespace Core {

class UnitDictionaryContents {
public:
    // The defined units in name order.
    static std::vector<UnitDictionary::UnitPtr> Units(const UnitDictionary& dictionary)
    {
        return std::vector<UnitDictionary::UnitPtr>(dictionary.m_UnitsByName.begin(), dictionary.m_UnitsByName.end());
    }
    // The (alternate name, unit name) pairs, equal keys in their order of registration.
    static std::vector<std::pair<std::string, std::string>> AlternateNames(const UnitDictionary& dictionary)
    {
        return std::vector<std::pair<std::string, std::string>>(dictionary.m_AlternateNames.begin(),
                                                                dictionary.m_AlternateNames.end());
    }
};

} // namespace Core
} // namespace Qor
