// LoadOrder.h - the load tiers that order the library's static objects and load-time functions.
//
// Every namespace-scope object of the library with dynamic initialisation carries one of these
// tiers, so that construction follows the tiers (lowest first) and destruction runs in reverse,
// after the handlers of the exit list (ExitList.h), the unload handler registered by the ATTACH
// tier among them.
#pragma once

#define QOR_INIT_STREAMS 101
// The providers of the upward calls (UpwardCalls.h), before anything may raise.
#define QOR_INIT_HOOKS 900
#define QOR_INIT_KEYS 1000
#define QOR_INIT_LOCKS 1100
#define QOR_INIT_SEH 1200
#define QOR_INIT_SINGLETONS 1300
#define QOR_INIT_UNITS 1400
#define QOR_INIT_UNITVALUES 1500
#define QOR_INIT_GLOBALS 1600
#define QOR_INIT_FIXTURES 1650
#define QOR_INIT_ATTACH 1700

// QOR_INIT(KEYS) places an object in the KEYS tier.
#define QOR_INIT(tier) __attribute__((init_priority(QOR_INIT_##tier)))

// QOR_INIT_FUNCTION(ATTACH) makes the function it precedes run at load time in the ATTACH tier.
#define QOR_INIT_FUNCTION(tier) __attribute__((constructor(QOR_INIT_##tier)))
