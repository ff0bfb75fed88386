#pragma once
// The engine's one diagnostic hook. In normal play it shows and records
// nothing; `--trace` routes it to stderr, and tests can capture it.

#include <functional>
#include <string_view>

namespace kv {

using DiagnosticSink = std::function<void(std::string_view)>;

// Installs the sink (an empty function silences diagnostics again).
void SetDiagnosticSink(DiagnosticSink sink);

// Whether anything listens; lets callers skip building costly messages.
bool DiagnosticsEnabled();

// Reports one message; cheap when no sink is installed.
void Diagnostic(std::string_view message);

// printf-style convenience; formatting is skipped when no sink is installed.
void DiagnosticF(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kv
