#pragma once

// A strict reader of the JSON korval writes for itself: whole numbers only, no member named twice,
// nothing after the value; every value keeps the place it stood, so that a fault in a file can be
// told by line and column.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Where a value starts: line and column from 1 (the column counts bytes), and the byte offset.
struct JsonPlace {
  int Line = 1;
  int Column = 1;
  size_t Offset = 0;
};

struct JsonNodeMember;

struct JsonNode {
  enum class Kind { kNull, kBool, kInteger, kString, kArray, kObject };
  Kind Type = Kind::kNull;
  JsonPlace Place;
  bool Bool = false;
  int64_t Integer = 0;
  std::string Text;  // UTF-8
  std::vector<JsonNode> Items;
  std::vector<JsonNodeMember> Members;  // in file order

  // The member of that name; nullptr when there is none.
  const JsonNode* Find(std::string_view name) const;
};

struct JsonNodeMember {
  std::string Name;
  JsonNode Value;
};

// What stops a text from being read, and where.
struct JsonProblem {
  JsonPlace Place;
  std::string What;
};

// The kind as a reader of a report names it: "an object", "a string" and so on.
std::string_view JsonKindName(JsonNode::Kind kind);

// Reads the one value that fills `text` (blanks around it allowed). False with `problem` at the
// first byte that is not JSON or not allowed here: a fraction or an exponent, a number beyond 64
// bits, a member named twice, a control character or bad UTF-8 in a string, nesting deeper than
// kDeepestJson.
constexpr int kDeepestJson = 32;
bool ReadStrictJson(std::string_view text, JsonNode& root, JsonProblem& problem);
