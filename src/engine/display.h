// The display-changed flag: set when the desktop's display configuration changes, reported
// once and cleared by takeDisplayChanged.
#pragma once

namespace cvx {

// Sets the flag (several changes between two polls are reported once).
void notifyDisplayChanged() noexcept;
// Asks the watcher for news, then returns the flag and clears it.
bool takeDisplayChanged() noexcept;
// Replaces the watcher with one connected to `display` (nullptr: $DISPLAY). Done at load.
void watchDisplay(const char* display) noexcept;

} // namespace cvx
