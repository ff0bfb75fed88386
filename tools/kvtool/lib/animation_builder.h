#pragma once
// Animation members from frame pictures, and their description for people.
//
// A source folder SRC/anim/NAME/ holds the frames as PNG or JPEG files and,
// optionally:
//   sound.wav    played with the animation (stored byte-delta coded)
//   frames.txt   the frame list, one entry a line ("#" starts a comment):
//                  period MS          milliseconds per frame (default 100)
//                  key FILE           a whole frame
//                  partial FILE X Y   a smaller picture drawn at (X, Y)
//                  catchup            a catch-up point: after skipped
//                                     frames the key frames among them
//                                     are drawn again
// Without frames.txt every picture is a key frame, in the order of the file
// names. PNGs are stored as JPEG; JPEGs as they are. The member's frame
// size is the first key frame's.

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/animation_member.h"

namespace kv::tool {

struct AnimationSourceFrame {
  int16_t kind = KeyFrame;
  int16_t x = 0, y = 0;
  std::vector<uint8_t> jpeg;  // empty for a catch-up point
};

struct AnimationSource {
  uint32_t period = 100;
  uint32_t width = 0, height = 0;
  std::vector<AnimationSourceFrame> frames;
  std::vector<uint8_t> sound;  // a byte-delta member, or empty
};

// Lays the member out: header, tables, sound, then the frames' JPEGs. A
// catch-up point is given the data of the key frame before it (none before
// it: no data), so that a member ending on one still ends on a picture.
std::vector<uint8_t> WriteAnimationMember(const AnimationSource& source);

bool ReadAnimationFolder(const std::string& dir, AnimationSource& source, std::string& error);

// Header and tables as text (kvtool anim info).
std::string DescribeAnimationMember(const AnimationMember& member);

}  // namespace kv::tool
