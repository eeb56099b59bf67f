// UnitizedValueConstants.cpp - the exported unitless constants and the leak markers around them.
#include "Infrastructure/QorCore/MemoryLeakDetection.h"
#include "Infrastructure/QorCore/UnitizedValue.h"
#include "Platform/LoadOrder.h"

namespace Qor {
namespace Core {

// One tier, so they are built in this order.
const Memory::MemoryLeakDetectOnOff DisableLeak QOR_INIT(UNITVALUES)(true);

// Each constant allocates a unitless descriptor that lives until static destruction, which is why
// they all stand between the two leak markers.
const UnitizedValue<double> uv1 QOR_INIT(UNITVALUES)(1.0);
const UnitizedValue<double> uv2 QOR_INIT(UNITVALUES)(2.0);
const UnitizedValue<double> uvE QOR_INIT(UNITVALUES)(2.718281828459045);
const UnitizedValue<double> uvPI QOR_INIT(UNITVALUES)(3.141592653589793);
const UnitizedValue<double> uv2_PI QOR_INIT(UNITVALUES)(6.283185307179586);
const UnitizedValue<double> uvSQRT_2 QOR_INIT(UNITVALUES)(1.4142135623730951);
// The root covers the whole product: 2.5066 squared is about 6.2832, twice pi.
const UnitizedValue<double> uvSQRT_2_PI QOR_INIT(UNITVALUES)(2.5066282746310007);
// Written as a literal, like the negatives below, so no constant reads another while they are
// being built.
const UnitizedValue<double> uvNEGATIVE_1 QOR_INIT(UNITVALUES)(-1.0);
const UnitizedValue<double> uvNEGATIVE_2 QOR_INIT(UNITVALUES)(-2.0);
const UnitizedValue<double> uvNEGATIVE_E QOR_INIT(UNITVALUES)(-2.718281828459045);
const UnitizedValue<double> uvNEGATIVE_PI QOR_INIT(UNITVALUES)(-3.141592653589793);
const UnitizedValue<double> uvNEGATIVE_2_PI QOR_INIT(UNITVALUES)(-6.283185307179586);
const UnitizedValue<double> uvNEGATIVE_SQRT_2 QOR_INIT(UNITVALUES)(-1.4142135623730951);
const UnitizedValue<double> uvNEGATIVE_SQRT_2_PI QOR_INIT(UNITVALUES)(-2.5066282746310007);

// Keep this last: within the tier, a constant defined below it would be built after the marker.
const Memory::MemoryLeakDetectOnOff EnableLeak QOR_INIT(UNITVALUES)(false);

} // namespace Core
} // namespace Qor
