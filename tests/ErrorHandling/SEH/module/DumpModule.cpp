// DumpModule.cpp - a module that the dump probe loads and never calls, so no stack refers to it.
extern "C" __attribute__((visibility("default"))) int DumpModuleAnswer() { return 7; }
