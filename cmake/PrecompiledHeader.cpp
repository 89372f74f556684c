// Compiled only to build the shared precompiled header that other targets
// reuse (see BLTargets.cmake).
