#pragma once
// Termination requests from outside: SIGTERM (kill, shutdown), SIGINT (Ctrl+C
// in a terminal) and SIGHUP (the terminal or the session went away). They end
// the engine at once, without asking: the handlers only raise a flag, and the
// event sources turn it into InputSink::OnTerminate at their next pump.

#include <cstdint>

namespace kv {

// Installs the handlers (once per process; later calls do nothing). Every
// event source calls it when it is made, so headless runs have them too.
void InstallTerminateHandlers();

// How many termination signals arrived since the process started. An event
// source remembers the count it has delivered and reports each new one once.
uint32_t TerminateSignalCount();

// Raises a real signal at this process, by name ("TERM", "INT", "HUP");
// false for other names. Used by scripted headless input.
bool RaiseTerminateSignal(const char* name);

// True for the names RaiseTerminateSignal takes.
bool IsTerminateSignalName(const char* name);

}  // namespace kv
