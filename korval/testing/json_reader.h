#pragma once

// A small JSON reader for the tests of the files korval writes for other programs: objects keep
// their members in file order, numbers are whole (what korval writes).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct JsonMember;

struct JsonValue {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind Type = Kind::kNull;
  bool Bool = false;
  int64_t Number = 0;
  std::string Text;  // UTF-8
  std::vector<JsonValue> Items;
  std::vector<JsonMember> Members;

  // The member of that name; nullptr when there is none.
  const JsonValue* Find(std::string_view name) const;
};

struct JsonMember {
  std::string Name;
  JsonValue Value;
};

// Reads one JSON value filling the whole text (blanks around it allowed); false with `error`
// naming the offset where the text stops being JSON.
bool ReadJson(std::string_view text, JsonValue& value, std::string& error);
