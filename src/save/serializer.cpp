/*
 * Implements the out-of-line parts of Serializer, each of which branches three ways on the mode.
 * Writing appends bytes to out_, visiting builds a Field at the current position and hands it to
 * the visitor, and reading checks Fits before copying from in_. Every branch advances at_ by the
 * same field size, so the offsets a visitor sees match the bytes a writer produces. Failures go
 * through Fail, which keeps only the first one. A read that fails returns before at_ moves.
 */
#include "save/serializer.h"

#include <algorithm>
#include <cstring>

#include "base/sjis.h"

namespace kv::save {

// Gives "a field" when there is no name, and appends the index after a space only when it is 0 or
// more. For example, {"string slot", 3} gives "string slot 3", while index -1 gives just the name.
std::string FieldName::ToString() const {
  std::string name = text != nullptr ? text : "a field";
  if (index >= 0) {
    name += ' ';
    name += std::to_string(index);
  }
  return name;
}

// The offset is taken from at_ before the caller advances it, so it is where the field begins.
Field Serializer::At(FieldName name, FieldKind kind, size_t size) const {
  Field field;
  field.name = name;
  field.kind = kind;
  field.offset = at_;
  field.size = size;
  return field;
}

// Advances at_ even for unnamed fields, which Show drops, so the offsets of later fields stay
// right.
void Serializer::ShowInteger(int64_t value, size_t bytes, FieldName name, FieldKind kind) {
  Field field = At(name, kind, bytes);
  field.number = value;
  Show(field);
  at_ += bytes;
}

// Does nothing once an earlier field has failed, so error() names the first field that fell short.
void Serializer::CutShort(FieldName name) {
  if (ok()) Fail(name.ToString() + " is cut short");
}

void Serializer::Show(const Field& field) const {
  if (field.name.text != nullptr) visitor_(field);
}

// Reading copies into the caller's span. The memcpy is skipped for an empty span, whose data
// pointer may be null.
void Serializer::Bytes(std::span<uint8_t> bytes, FieldName name) {
  if (out_ != nullptr) {
    out_->insert(out_->end(), bytes.begin(), bytes.end());
  } else if (visitor_) {
    Field field = At(name, FieldKind::Bytes, bytes.size());
    field.bytes = bytes;
    Show(field);
  } else {
    if (!Fits(bytes.size(), name)) return;
    if (!bytes.empty()) std::memcpy(bytes.data(), in_.data() + at_, bytes.size());
  }
  at_ += bytes.size();
}

// Each value is stored little-endian through its unsigned bits; for example, -2 becomes 0xFFFFFFFE
// and is written as FE FF FF FF. Writing grows the buffer once and then fills it.
void Serializer::I32s(std::span<int32_t> values, FieldName name) {
  const size_t size = 4 * values.size();
  if (out_ != nullptr) {
    const size_t start = out_->size();
    out_->resize(start + size);
    uint8_t* to = out_->data() + start;
    for (int32_t value : values) {
      const auto v = static_cast<uint32_t>(value);
      to[0] = static_cast<uint8_t>(v);
      to[1] = static_cast<uint8_t>(v >> 8);
      to[2] = static_cast<uint8_t>(v >> 16);
      to[3] = static_cast<uint8_t>(v >> 24);
      to += 4;
    }
  } else if (visitor_) {
    Field field = At(name, FieldKind::Numbers, size);
    field.numbers = values;
    Show(field);
  } else {
    if (!Fits(size, name)) return;
    const uint8_t* from = in_.data() + at_;
    for (int32_t& value : values) {
      // The bytes are assembled as unsigned values, so the sign comes from the top bit of the
      // fourth byte.
      value = static_cast<int32_t>(static_cast<uint32_t>(from[0]) | static_cast<uint32_t>(from[1]) << 8 |
                                   static_cast<uint32_t>(from[2]) << 16 | static_cast<uint32_t>(from[3]) << 24);
      from += 4;
    }
  }
  at_ += size;
}

// The field always takes `size` bytes. When writing, resize zero-fills them, so whatever the text
// leaves is zeros. When reading, strnlen stops at the first NUL or at the field's end.
void Serializer::Text(std::string& text, size_t size, size_t maxText, FieldName name) {
  if (out_ != nullptr) {
    const size_t start = out_->size();
    out_->resize(start + size);
    const std::string_view fitted = encoding_.CutAtNul(text, std::min(maxText, size));
    std::memcpy(out_->data() + start, fitted.data(), fitted.size());
  } else if (visitor_) {
    Field field = At(name, FieldKind::Text, size);
    field.text = &text;
    Show(field);
  } else {
    if (!Fits(size, name)) return;
    const char* start = reinterpret_cast<const char*>(in_.data() + at_);
    text.assign(start, strnlen(start, size));
  }
  at_ += size;
}

// Writing and visiting share the first branch. The length byte goes through Integer, so a visitor
// sees the length as the named field but not the text after it. at_ still counts the text in both
// modes.
void Serializer::CountedText(std::string& text, size_t maxText, FieldName name) {
  if (!loading()) {
    const std::string_view fitted = text.size() > maxText ? encoding_.Cut(text, maxText) : std::string_view(text);
    uint8_t length = static_cast<uint8_t>(fitted.size());
    Integer(length, name);
    if (out_ != nullptr) out_->insert(out_->end(), fitted.begin(), fitted.end());
    at_ += fitted.size();
    return;
  }
  uint64_t length = 0;
  if (!ReadInteger(length, 1, name)) return;
  // For example, with maxText 20 a length byte of 30 fails as "<name> is 30 bytes long (at most
  // 20)".
  if (length > maxText)
    return Fail(name.ToString() + " is " + std::to_string(length) + " bytes long (at most " + std::to_string(maxText) +
                ")");
  if (!Fits(length, name)) return;
  text.assign(reinterpret_cast<const char*>(in_.data() + at_), length);
  // The text is assigned before the NUL check, so on this failure it holds the read bytes while
  // at_ stays before them.
  if (text.find('\0') != std::string::npos) return Fail(name.ToString() + " holds a NUL");
  at_ += length;
}

// Visiting only advances at_; reading first checks that the padding is in the input.
void Serializer::Fill(size_t count, uint8_t byte) {
  if (out_ != nullptr) out_->insert(out_->end(), count, byte);
  else if (loading() && !Fits(count, "the padding")) return;
  at_ += count;
}

void Serializer::PadTo(size_t end) {
  // Checked first because end - at_ is unsigned: with at_ 130 and end 128 it would wrap around
  // instead of failing. With at_ 100 it fills 28 zero bytes.
  if (at_ > end) return Fail("the fields run past byte " + std::to_string(end));
  Fill(end - at_);
}

void Serializer::Fail(std::string why) {
  // Only the first failure is kept.
  if (!ok()) return;
  // Each outer context is prepended in turn, so an outer "save" around an inner "place 2" gives
  // "save: place 2: why".
  for (const Context* c = context_; c != nullptr; c = c->outer_) why = c->what_.ToString() + ": " + why;
  error_ = std::move(why);
}

}  // namespace kv::save
