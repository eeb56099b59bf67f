// VersionModule.cpp - a module that carries a version note with only a German (0407) table.
extern "C" __attribute__((visibility("default"))) int VersionModuleAnswer() { return 42; }
