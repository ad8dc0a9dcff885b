// Compiled only to make the precompiled header that every library shares (cmake/BRTargets.cmake).
