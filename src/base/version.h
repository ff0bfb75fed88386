#pragma once
// The version of the engine and its tools, printed by `--version`.

namespace kv {

inline constexpr char kVersion[] = "0.9.0";

}  // namespace kv
