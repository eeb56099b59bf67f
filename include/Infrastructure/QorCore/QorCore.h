// QorCore.h - includes every exported header of the library.
#pragma once

#include "Infrastructure/QorCore/AlertInfo.h"
#include "Infrastructure/QorCore/Assert.h"
#include "Infrastructure/QorCore/CodeContext.h"
#include "Infrastructure/QorCore/Error.h"
#include "Infrastructure/QorCore/Export.h"
#include "Infrastructure/QorCore/FormatString.h"
#include "Infrastructure/QorCore/Library.h"
#include "Infrastructure/QorCore/LogEntry.h"
#include "Infrastructure/QorCore/SEHAdapter.h"
#include "Infrastructure/QorCore/Singleton.h"
#include "Infrastructure/QorCore/StringTools.h"
#include "Infrastructure/QorCore/Types.h"
#include "Infrastructure/QorCore/Warning.h"
