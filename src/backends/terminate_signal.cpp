#include "backends/terminate_signal.h"

#include <signal.h>

#include <atomic>
#include <cstring>

namespace kv {
namespace {

// Written by the handler, read by the pump: a lock-free atomic is
// async-signal-safe.
std::atomic<uint32_t> gSignals{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

extern "C" void OnTerminateSignal(int) { gSignals.fetch_add(1, std::memory_order_relaxed); }

struct Named {
  const char* name;
  int number;
};
constexpr Named kSignals[] = {{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}};

}  // namespace

void InstallTerminateHandlers() {
  static const bool installed = [] {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking wait returns early, so the flag is seen at once.
    action.sa_flags = 0;
    for (const Named& s : kSignals) sigaction(s.number, &action, nullptr);
    return true;
  }();
  (void)installed;
}

uint32_t TerminateSignalCount() { return gSignals.load(std::memory_order_relaxed); }

namespace {

sigset_t TerminatingSignals() {
  sigset_t terminating;
  sigemptyset(&terminating);
  for (const Named& s : kSignals) sigaddset(&terminating, s.number);
  return terminating;
}

}  // namespace

void BlockTerminateSignals() {
  const sigset_t terminating = TerminatingSignals();
  sigprocmask(SIG_BLOCK, &terminating, nullptr);
}

void InstallTerminateHandlersAtStart() {
  // Held back while the handlers go in (and since before main, where the
  // program blocks them earlier); one that came meanwhile is delivered to
  // the handler as they are let through.
  const sigset_t terminating = TerminatingSignals();
  sigprocmask(SIG_BLOCK, &terminating, nullptr);
  InstallTerminateHandlers();
  sigprocmask(SIG_UNBLOCK, &terminating, nullptr);
}

uint32_t TerminateSignalsBeforeFirstSource() {
  static std::atomic<bool> first{true};
  return first.exchange(false) ? 0 : TerminateSignalCount();
}

bool IsTerminateSignalName(const char* name) {
  for (const Named& s : kSignals)
    if (std::strcmp(name, s.name) == 0) return true;
  return false;
}

bool RaiseTerminateSignal(const char* name) {
  for (const Named& s : kSignals)
    if (std::strcmp(name, s.name) == 0) return raise(s.number) == 0;
  return false;
}

}  // namespace kv
