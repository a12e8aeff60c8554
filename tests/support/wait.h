// The tests' one way to wait for something another thread, a server or the event loop brings
// about: run the event loop until the condition holds or the deadline passes. Never a sleep of a
// guessed length. Interface thread only.
#pragma once

#include <functional>

// Runs the event loop (sleeping in it between events, at most a few milliseconds at a time, so
// conditions set by other threads are seen) until pred() holds or timeoutMs passed. Objects
// deleted later (deleteLater) are deleted on the way. Returns pred()'s last value.
bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 10000);
