#pragma once

// The route segments' archive classes: KesaSegment and KesaSegmentMatchInfo.
namespace core_segments {

// Registers every archive class of the library and of the libraries below it (settings, model and
// what they build on); call once at start-up. Repeated calls are free, any thread.
void registerArchiveClasses();

} // namespace core_segments
