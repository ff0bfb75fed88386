#include "base/diag.h"

#include <cstdarg>
#include <cstdio>

namespace kv {

namespace {
DiagnosticSink& Sink() {
  static DiagnosticSink sink;
  return sink;
}
}  // namespace

void SetDiagnosticSink(DiagnosticSink sink) { Sink() = std::move(sink); }

bool DiagnosticsEnabled() { return static_cast<bool>(Sink()); }

void Diagnostic(std::string_view message) {
  if (Sink()) Sink()(message);
}

void DiagnosticF(const char* format, ...) {
  if (!Sink()) return;
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  Sink()(buffer);
}

}  // namespace kv
