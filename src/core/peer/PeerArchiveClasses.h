#pragma once

// The peer exchange's archive class (the message) above every class of the store.
namespace core_peer {

// Registers KesaNetworkMessage and, first, every archive class of the store and below. Repeated
// calls are free, any thread; see ArchiveClassRegistry.h for when a program calls it.
void registerArchiveClasses();

} // namespace core_peer
