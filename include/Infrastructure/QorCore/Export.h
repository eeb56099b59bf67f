// Export.h - symbol visibility of the QorCore shared library.
#pragma once

// Classes and functions that clients call.
#define QORCORE_API __attribute__((visibility("default")))
// Internal functions and classes that the library's own tests and tools reach; they are declared
// in headers under src/ that are not installed.
#define QORCORE_INTERNAL __attribute__((visibility("default")))
