// BadPixel.cpp - the failure of a pixel type without a bad-pixel value.
#include "Infrastructure/QorCore/BadPixel.h"

namespace Qor {
namespace Core {

void RaiseNoBadPixelValue(const CodeContext& context)
{
    NoBadPixelValue().RaiseError(context, "Qor.Core.BadPixel", false);
}

} // namespace Core
} // namespace Qor
