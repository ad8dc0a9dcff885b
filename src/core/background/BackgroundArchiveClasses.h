#pragma once

// The background processor's archive class: KesaBackgroundTask (the queued tasks a document keeps).
namespace core_background {

// Registers every archive class of the library and of the libraries below it (the model and what
// it builds on); call once at start-up. Repeated calls are free, any thread.
void registerArchiveClasses();

} // namespace core_background
