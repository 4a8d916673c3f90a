/*
 * Parses a JSON text by recursive descent into a tree of JsonValue. ReadJson puts one Reader over
 * the text and calls Value, which picks a branch by the first byte after blanks and calls itself
 * for members and items. The reading methods share the offset At, moving it past what they accept.
 * A failure is recorded by Fail and its false return travels straight up to ReadJson, leaving in
 * the value whatever was read before it.
 */
#include "korval/testing/json_reader.h"

#include "platform/cp437.h"

namespace {

struct Reader {
  std::string_view Text;
  size_t At = 0;
  std::string Error;

  // Keeps only the first message, and returns false so that a caller can fail and return in one
  // statement.
  bool Fail(const char* what) {
    if (Error.empty()) Error = std::string(what) + " at offset " + std::to_string(At);
    return false;
  }
  void SkipBlanks() {
    while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\n' || Text[At] == '\r' || Text[At] == '\t')) ++At;
  }
  bool Literal(std::string_view word) {
    // substr stops at the end of the text, so a cut-off "tru" compares unequal instead of reading
    // too far.
    if (Text.substr(At, word.size()) != word) return Fail("unknown word");
    At += word.size();
    return true;
  }
  bool Hex4(char32_t& c) {
    if (At + 4 > Text.size()) return Fail("short \\u escape");
    c = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = Text[At++];
      // Each digit moves the earlier ones up four bits: 0041 goes 0, 0, 4, 0x41, the letter A.
      c <<= 4;
      if (h >= '0' && h <= '9') {
        c |= static_cast<char32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        c |= static_cast<char32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        c |= static_cast<char32_t>(h - 'A' + 10);
      } else {
        return Fail("bad \\u escape");
      }
    }
    return true;
  }
  // Appends to `out`, so callers pass an empty string; on success At stands after the closing
  // quote.
  bool String(std::string& out) {
    if (At >= Text.size() || Text[At] != '"') return Fail("expected a string");
    ++At;
    while (At < Text.size()) {
      const char c = Text[At++];
      if (c == '"') return true;
      // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
      // refused as control bytes.
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control byte in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (At >= Text.size()) break;
      const char e = Text[At++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t code = 0;
          if (!Hex4(code)) return false;
          AppendUtf8(out, code);
          break;
        }
        default: return Fail("bad escape");
      }
    }
    return Fail("unterminated string");
  }
  bool Value(JsonValue& value, int depth) {
    // Bounds the recursion, so deep input fails instead of using up the stack; the outermost value
    // has depth 0.
    if (depth > 64) return Fail("nested too deep");
    SkipBlanks();
    if (At >= Text.size()) return Fail("expected a value");
    const char c = Text[At];
    if (c == '{') {
      value.Type = JsonValue::Kind::kObject;
      ++At;
      SkipBlanks();
      // Tested before the loop, which demands a name each time round; so {} is accepted but
      // {"a":1,} fails.
      if (At < Text.size() && Text[At] == '}') return ++At, true;
      for (;;) {
        SkipBlanks();
        std::string name;
        if (!String(name)) return false;
        SkipBlanks();
        if (At >= Text.size() || Text[At] != ':') return Fail("expected ':'");
        ++At;
        JsonValue member;
        if (!Value(member, depth + 1)) return false;
        // Repeated names are all kept, in file order; Find returns the first.
        value.Members.push_back(JsonMember{std::move(name), std::move(member)});
        SkipBlanks();
        if (At < Text.size() && Text[At] == ',') {
          ++At;
          continue;
        }
        if (At < Text.size() && Text[At] == '}') return ++At, true;
        return Fail("expected ',' or '}'");
      }
    }
    if (c == '[') {
      value.Type = JsonValue::Kind::kArray;
      ++At;
      SkipBlanks();
      if (At < Text.size() && Text[At] == ']') return ++At, true;
      for (;;) {
        JsonValue item;
        if (!Value(item, depth + 1)) return false;
        value.Items.push_back(std::move(item));
        SkipBlanks();
        if (At < Text.size() && Text[At] == ',') {
          ++At;
          continue;
        }
        if (At < Text.size() && Text[At] == ']') return ++At, true;
        return Fail("expected ',' or ']'");
      }
    }
    if (c == '"') {
      value.Type = JsonValue::Kind::kString;
      return String(value.Text);
    }
    if (c == 't' || c == 'f') {
      value.Type = JsonValue::Kind::kBool;
      value.Bool = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    // Sets no Type: the value arrives fresh, and kNull is its default.
    if (c == 'n') return Literal("null");
    if (c == '-' || (c >= '0' && c <= '9')) {
      value.Type = JsonValue::Kind::kNumber;
      const bool negative = c == '-';
      if (negative) ++At;
      if (At >= Text.size() || Text[At] < '0' || Text[At] > '9') return Fail("bad number");
      // 0 and -0 pass, 01 does not, as JSON demands.
      if (Text[At] == '0' && At + 1 < Text.size() && Text[At + 1] >= '0' && Text[At + 1] <= '9') {
        return Fail("leading zero");
      }
      uint64_t magnitude = 0;
      while (At < Text.size() && Text[At] >= '0' && Text[At] <= '9') {
        magnitude = magnitude * 10 + static_cast<uint64_t>(Text[At++] - '0');
      }
      // 1.5 and 1e3 are valid JSON but are refused here rather than cut to 1.
      if (At < Text.size() && (Text[At] == '.' || Text[At] == 'e' || Text[At] == 'E')) {
        return Fail("not a whole number");
      }
      value.Number = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
      return true;
    }
    return Fail("unexpected byte");
  }
};

}  // namespace

// The pointer leads into Members, so it lasts only while this value and its list stay unchanged.
// Kinds other than objects have no members and give nullptr.
const JsonValue* JsonValue::Find(std::string_view name) const {
  for (const auto& [key, member] : Members) {
    if (key == name) return &member;
  }
  return nullptr;
}

bool ReadJson(std::string_view text, JsonValue& value, std::string& error) {
  Reader reader{text, 0, {}};
  // Value appends to Items and Members, so leftovers of an earlier read must go first.
  value = JsonValue{};
  bool ok = reader.Value(value, 0);
  if (ok) {
    reader.SkipBlanks();
    // Value stops after one value; this turns "1 2" into a failure.
    if (reader.At != text.size()) ok = reader.Fail("bytes after the value");
  }
  error = reader.Error;
  return ok;
}
