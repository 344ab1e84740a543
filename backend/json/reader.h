#pragma once
// The one JSON grammar behind json::parse and the argument object: it either
// builds values or only checks and skips them, with the same errors in both
// modes. Internal to the json library.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "json/json.h"

namespace json::detail {

inline constexpr int max_depth = 127;

// Thrown inside the reader only; the library's entry points turn it into an
// error text and never let it out.
struct Failure {
  std::string_view message;
  std::size_t index;  // bytes consumed up to the reported position
};

// "<message> at line L column C", counted in bytes as the reader saw them.
std::string failure_text(std::string_view text, const Failure& failure);

// Marks the checking mode of Reader::value; stands in for any value.
struct Skip {
  Skip() = default;
  template <class T>
  explicit Skip(T&&) {}
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Skips white space and gives the next byte, or -1 at the end.
  int peek_after_space();
  // One value at the current position; `depth` counts the arrays and objects
  // already open around it. Out is Value (build) or Skip (check only).
  template <class Out>
  Out value(int depth);
  // Only white space may follow the value.
  void finish();

  // The members of an object whose `{` is the next byte: for each member the
  // key is decoded and `member(key, depth)` must read the value, which starts
  // at pos(); `depth` then counts this object too.
  template <class Member>
  void object_members(int depth, Member&& member);

  std::size_t pos() const { return pos_; }

 private:
  template <class Element>
  void array_elements(int depth, Element&& element);
  // At '"': the string, decoded into `out` when given.
  void string(std::string* out);
  void utf8_sequence(std::string* out);
  void escape(std::string* out);
  unsigned hex4();
  std::string_view number();
  void literal(std::string_view rest);
  static void enter(int& depth, std::size_t peek_index);

  [[noreturn]] void fail_consumed(std::string_view message) const { throw Failure{message, pos_}; }
  [[noreturn]] void fail_peeked(std::string_view message) const {
    throw Failure{message, pos_ < text_.size() ? pos_ + 1 : pos_};
  }
  bool at_end() const { return pos_ >= text_.size(); }
  unsigned char byte() const { return static_cast<unsigned char>(text_[pos_]); }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// The number's JSON text as a value: unsigned or signed 64-bit when it is an
// integer that fits, otherwise a double. Fails with "number out of range" for
// a magnitude no double holds.
Value number_value(std::string_view number_text, std::size_t end_index);

// False when the number's text alone shows that a double holds it: the
// shortest text out of range is "1e309", and without an exponent 308
// characters stay below 1e308. Spares the checking mode a conversion for
// every element of a large byte array.
inline bool may_be_out_of_range(std::string_view number_text) {
  return number_text.size() >= 5 &&
         (number_text.size() > 308 || number_text.find_first_of("eE") != std::string_view::npos);
}

template <class Member>
void Reader::object_members(int depth, Member&& member) {
  enter(depth, pos_ + 1);
  ++pos_;  // '{'
  int next = peek_after_space();
  if (next == '}') {
    ++pos_;
    return;
  }
  for (;;) {
    if (next == -1) fail_peeked("EOF while parsing an object");
    if (next != '"') fail_peeked("key must be a string");
    std::string key;
    string(&key);
    next = peek_after_space();
    if (next == -1) fail_peeked("EOF while parsing an object");
    if (next != ':') fail_peeked("expected `:`");
    ++pos_;
    peek_after_space();
    member(std::move(key), depth);
    next = peek_after_space();
    if (next == ',') {
      ++pos_;
      next = peek_after_space();
      if (next == '}') fail_peeked("trailing comma");
      continue;
    }
    if (next == '}') {
      ++pos_;
      return;
    }
    if (next == -1) fail_peeked("EOF while parsing an object");
    fail_peeked("expected `,` or `}`");
  }
}

template <class Element>
void Reader::array_elements(int depth, Element&& element) {
  enter(depth, pos_ + 1);
  ++pos_;  // '['
  int next = peek_after_space();
  if (next == ']') {
    ++pos_;
    return;
  }
  if (next == -1) fail_peeked("EOF while parsing a list");
  for (;;) {
    element(depth);
    next = peek_after_space();
    if (next == ',') {
      ++pos_;
      if (peek_after_space() == ']') fail_peeked("trailing comma");
      continue;
    }
    if (next == ']') {
      ++pos_;
      return;
    }
    if (next == -1) fail_peeked("EOF while parsing a list");
    fail_peeked("expected `,` or `]`");
  }
}

template <class Out>
Out Reader::value(int depth) {
  constexpr bool build = std::is_same_v<Out, Value>;
  const int next = peek_after_space();
  switch (next) {
    case -1:
      fail_peeked("EOF while parsing a value");
    case 'n':
      ++pos_;
      literal("ull");
      return Out(nullptr);
    case 't':
      ++pos_;
      literal("rue");
      return Out(true);
    case 'f':
      ++pos_;
      literal("alse");
      return Out(false);
    case '"':
      if constexpr (build) {
        std::string text;
        string(&text);
        return Value(std::move(text));
      } else {
        string(nullptr);
        return Skip{};
      }
    case '[':
      if constexpr (build) {
        Value::array_t elements;
        array_elements(depth, [&](int inner) { elements.push_back(value<Value>(inner)); });
        return Value(std::move(elements));
      } else {
        array_elements(depth, [&](int inner) { value<Skip>(inner); });
        return Skip{};
      }
    case '{':
      if constexpr (build) {
        Value::object_t members;
        object_members(depth, [&](std::string key, int inner) {
          members.insert_or_assign(std::move(key), value<Value>(inner));
        });
        return Value(std::move(members));
      } else {
        object_members(depth, [&](std::string, int inner) { value<Skip>(inner); });
        return Skip{};
      }
    default:
      if (next != '-' && (next < '0' || next > '9')) fail_peeked("expected value");
      const std::string_view digits = number();
      if constexpr (build) {
        return number_value(digits, pos_);
      } else {
        // The same range check as when building, so both modes fail alike.
        if (may_be_out_of_range(digits)) number_value(digits, pos_);
        return Skip{};
      }
  }
}

}  // namespace json::detail
