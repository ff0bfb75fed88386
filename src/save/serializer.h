#pragma once
// One description of a saved record for every use of it. Each record has a
// single function
//
//   void Sync(Serializer& s, Record& record);
//
// that names its fields in the order the file lays them out. Run with a
// writing Serializer it appends the record's bytes; with a reading one it
// fills the record from bytes, checking every field against the end of the
// input; with a visiting one it neither reads nor writes but shows each
// named field (name, place in the layout, value) to a visitor, which is how
// kvtool's JSON view and the checks of a loaded game learn the fields. A new
// saved field is therefore one line in its record's Sync and its member in
// the record.
//
// Integers are little-endian. Text is Shift-JIS, either in a fixed field
// (cut to fit, never inside a two-byte character, zeros after it; read up to
// its first NUL or the field's end) or after a byte holding its length.
//
// Reading stops at the first field that does not fit or is refused: the
// fields after it are left as they were, and error() names that field. A
// reading Serializer never looks outside its input, and no field makes it
// allocate more than the input holds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text_encoding.h"

namespace kv::save {

// A field's name as kvtool's JSON and error texts give it: a name, or a name
// and the number of an element ("string slot 3"). Fields without a name
// (padding, unused values) are not shown to visitors.
struct FieldName {
  const char* text = nullptr;
  int index = -1;

  FieldName() = default;
  FieldName(const char* name) : text(name) {}  // NOLINT(google-explicit-constructor)
  FieldName(const char* name, int element) : text(name), index(element) {}
  std::string ToString() const;
};

enum class FieldKind : uint8_t {
  Number,  // an integer of 1 to 8 bytes
  Flag,    // a 32-bit value the engine keeps as 0 or 1
  Bytes,   // raw bytes or a bit array
  Numbers, // 32-bit signed values
  Text,
};

// What a visitor is shown of one field.
struct Field {
  FieldName name;
  FieldKind kind = FieldKind::Number;
  size_t offset = 0;  // where the field starts in the bytes of the record being visited
  size_t size = 0;    // the bytes it takes
  int64_t number = 0;                  // Number, Flag
  std::span<const uint8_t> bytes;      // Bytes
  std::span<const int32_t> numbers;    // Numbers
  const std::string* text = nullptr;   // Text
};
using FieldVisitor = std::function<void(const Field&)>;

class Serializer {
 public:
  // Appends each field's bytes to `out`.
  // Text is cut to its field by the game's code page: in a single-byte page
  // every byte is a letter, in Shift-JIS never inside a two-byte character.
  static Serializer Writer(std::vector<uint8_t>& out, TextEncoding encoding = {}) {
    Serializer s(&out, {}, {});
    s.encoding_ = encoding;
    return s;
  }
  // Fills each field from `in`, in order.
  static Serializer Reader(std::span<const uint8_t> in) { return Serializer(nullptr, in, {}); }
  // Shows each named field to `visitor`; the record is neither read nor written.
  static Serializer Visitor(FieldVisitor visitor) { return Serializer(nullptr, {}, std::move(visitor)); }

  bool saving() const { return out_ != nullptr; }
  bool loading() const { return out_ == nullptr && !visitor_; }
  bool visiting() const { return static_cast<bool>(visitor_); }

  // Whether every field so far was read; the first failure's text.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  // Bytes written, read or visited so far.
  size_t position() const { return at_; }

  void U8(uint8_t& value, FieldName name) { Integer(value, name); }
  void U16(uint16_t& value, FieldName name) { Integer(value, name); }
  void U32(uint32_t& value, FieldName name) { Integer(value, name); }
  void U64(uint64_t& value, FieldName name) { Integer(value, name); }
  void I32(int32_t& value, FieldName name) { Integer(value, name); }
  // A 32-bit value kept as 0 or 1: stored as it is, shown as a truth value.
  void Flag(int32_t& value, FieldName name) { Integer(value, name, FieldKind::Flag); }

  void Bytes(std::span<uint8_t> bytes, FieldName name);
  template <size_t N>
  void Bytes(std::array<uint8_t, N>& bytes, FieldName name) { Bytes(std::span<uint8_t>(bytes), name); }
  void I32s(std::span<int32_t> values, FieldName name);
  template <size_t N>
  void I32s(std::array<int32_t, N>& values, FieldName name) { I32s(std::span<int32_t>(values), name); }

  // A text field of `size` bytes holding at most `maxText` bytes of text
  // (the rest zeros); the longest text leaves room for the NUL by default.
  void Text(std::string& text, size_t size, FieldName name) { Text(text, size, size - 1, name); }
  void Text(std::string& text, size_t size, size_t maxText, FieldName name);
  // A byte with the text's length, then the text; a longer text is written
  // cut to `maxText` bytes. Reading refuses a longer length and a NUL.
  void CountedText(std::string& text, size_t maxText, FieldName name);

  // `count` bytes of `byte` written; skipped when read.
  void Fill(size_t count, uint8_t byte = 0);
  // Zeros up to `end` (a position), as at the end of a record of fixed size.
  void PadTo(size_t end);

  // Stops a reading with `why` (the fields after it are not read).
  void Fail(std::string why);

  // While one lives, failures are told as "<what>: <why>" ("place 2: a line
  // is cut short"); contexts nest.
  class Context {
   public:
    Context(Serializer& s, FieldName what) : s_(s), what_(what), outer_(s.context_) { s_.context_ = this; }
    ~Context() { s_.context_ = outer_; }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

   private:
    friend class Serializer;
    Serializer& s_;
    FieldName what_;
    const Context* outer_;
  };

 private:
  Serializer(std::vector<uint8_t>* out, std::span<const uint8_t> in, FieldVisitor visitor)
      : out_(out), in_(in), visitor_(std::move(visitor)) {}

  template <class T>
  void Integer(T& value, FieldName name, FieldKind kind = FieldKind::Number) {
    if (out_ != nullptr) {
      WriteInteger(static_cast<uint64_t>(value), sizeof(T));
    } else if (visitor_) {
      ShowInteger(static_cast<int64_t>(value), sizeof(T), name, kind);
    } else {
      uint64_t bits = 0;
      if (ReadInteger(bits, sizeof(T), name)) value = static_cast<T>(bits);
    }
  }
  void WriteInteger(uint64_t bits, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) out_->push_back(static_cast<uint8_t>(bits >> (8 * i)));
    at_ += bytes;
  }
  void ShowInteger(int64_t value, size_t bytes, FieldName name, FieldKind kind);
  // True when the integer was read into `bits`.
  bool ReadInteger(uint64_t& bits, size_t bytes, FieldName name) {
    if (!Fits(bytes, name)) return false;
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in_[at_ + i]) << (8 * i);
    bits = value;
    at_ += bytes;
    return true;
  }
  // Whether `size` more bytes can be read; fails naming the field if not.
  bool Fits(size_t size, FieldName name) {
    if (ok() && in_.size() - at_ >= size) return true;
    CutShort(name);
    return false;
  }
  void CutShort(FieldName name);
  // A field of `size` bytes at the current position, for a visitor.
  Field At(FieldName name, FieldKind kind, size_t size) const;
  void Show(const Field& field) const;

  std::vector<uint8_t>* out_;
  std::span<const uint8_t> in_;
  FieldVisitor visitor_;
  TextEncoding encoding_;
  size_t at_ = 0;
  std::string error_;
  const Context* context_ = nullptr;
};

// Shows the named fields of `record` to `visit`, in layout order, with their
// places counted from the record's start. (A visit only reads the record.)
template <class Record>
void VisitFields(const Record& record, FieldVisitor visit) {
  Serializer s = Serializer::Visitor(std::move(visit));
  Sync(s, const_cast<Record&>(record));
}

}  // namespace kv::save
