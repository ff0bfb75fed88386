#pragma once
// Screen effects, shakes, emotion marks, sprite moves and script objects.

#include <string_view>

namespace kv {

class Effects {
 public:
  void Special(std::string_view operand) {}
  void Shake(std::string_view operand) {}
  void Effect(std::string_view name) {}
  void Manpu(std::string_view operand) {}
  void SprMv(std::string_view operand) {}
  void Obj(std::string_view operand) {}
};

}  // namespace kv
