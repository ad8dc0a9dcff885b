#pragma once

// The settings' archive classes: the document preferences and everything they hold (chart, track,
// history, summary, dashboard, athlete, publishing and sync preferences, sync items, variable and
// chart configurations, zones and their counters).
namespace core_settings {

// Registers every archive class of the settings and of the libraries below them (the model and
// what it builds on); call once at start-up. Repeated calls are free, any thread.
void registerArchiveClasses();

} // namespace core_settings
