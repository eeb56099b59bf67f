// UnitDescriptorAccess.h - direct access to a descriptor's fields for the record reader and the base units.
#pragma once

#include "Infrastructure/QorCore/UnitDescriptor.h"

#include <string>

namespace Qor {
namespace Core {

class UnitDescriptorAccess {
public:
    static std::string& Name(UnitDescriptor& unit) { return unit.m_Name; }
    static std::string& Abbreviation(UnitDescriptor& unit) { return unit.m_Abbreviation; }
    static double& Factor(UnitDescriptor& unit) { return unit.m_dComparisonFactor; }
    static Dimensions& DimensionsOf(UnitDescriptor& unit) { return unit.m_Dimensions; }
};

} // namespace Core
} // namespace Qor
