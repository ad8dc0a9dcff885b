#pragma once

// The units library's archive classes: the archivable value transformers (the percent and duration
// families), registered together with every transformer's name by registerValueTransformerClasses().
namespace core_units {

// Registers every archive class (and transformer name) of the library and of the libraries below
// it; call once at start-up. Repeated calls are free, any thread.
void registerArchiveClasses();

} // namespace core_units
