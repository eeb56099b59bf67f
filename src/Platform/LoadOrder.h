// LoadOrder.h - the order of this module's load-time work: prioritised static objects and load
// functions.
//
// Priorities run from 101 to 65535. Lower priorities run first when the module is loaded; objects
// are destroyed in the reverse order, after the handlers of the exit list (ExitList.h).
#pragma once

// Places a namespace-scope object with dynamic initialisation at `priority`.
#define QOR_LOAD_ORDER(priority) __attribute__((init_priority(priority)))

// Makes the function it precedes run at load time, at `priority` among the prioritised objects.
#define QOR_LOAD_FUNCTION(priority) __attribute__((constructor(priority)))
