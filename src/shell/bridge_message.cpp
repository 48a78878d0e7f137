/*
 * Scans page-call JSON by hand with a Scanner, a single cursor that decodes strings and skips
 * values. call_key reads only the opening brace and the first member, so the key can be checked
 * before the rest is touched. call_parts then reads every member, keeping "cmd" decoded and "args"
 * as its raw slice of the text. Nesting is tracked in an explicit stack, so depth stays bounded
 * without recursion.
 */
#include "shell/bridge_message.h"

#include <cstdint>

namespace qb::shell {
namespace {

// A forward-only cursor over borrowed text, which must outlive the scanner. On failure the cursor
// stays wherever scanning stopped, and callers give up on the text.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  void skip_space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  // Skips whitespace first, so callers never skip it themselves before punctuation; c is consumed
  // only when it comes next.
  bool take(char c) {
    skip_space();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool at_end() {
    skip_space();
    return at_ == text_.size();
  }
  std::size_t position() const { return at_; }

  // A JSON string, decoded to UTF-8.
  std::optional<std::string> string() {
    if (!take('"')) return std::nullopt;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      // JSON strings may not hold raw control characters, so one of them ends the scan with
      // nothing.
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char escape = text_[at_++];
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out.push_back(escape);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u': {
          auto unit = hex4();
          if (!unit) return std::nullopt;
          char32_t code = *unit;
          if (code >= 0xD800 && code <= 0xDBFF) {
            if (at_ + 1 >= text_.size() || text_[at_] != '\\' || text_[at_ + 1] != 'u') return std::nullopt;
            at_ += 2;
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            // A lone low surrogate is refused.
            return std::nullopt;
          }
          append_utf8(out, code);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    // The text ended before a closing quote.
    return std::nullopt;
  }

  // Skips one JSON value with a bounded stack of open containers instead of
  // recursion; false on a malformed value or one nested deeper than `max_depth`.
  bool skip_value(std::size_t max_depth) {
    std::string open;  // the open containers' opening brackets, innermost last
    const auto closing = [](char bracket) { return bracket == '{' ? '}' : ']'; };
    for (;;) {
      skip_space();
      if (at_ >= text_.size()) return false;
      const char c = text_[at_];
      bool value_done = true;
      if (c == '{' || c == '[') {
        // Depth counts open containers, so with max_depth 32 the 33rd nested bracket fails.
        if (open.size() == max_depth) return false;
        open.push_back(c);
        ++at_;
        skip_space();
        // An empty container closes at once and counts as a finished value. Otherwise an object's
        // first member name and colon are read here, so the next pass sees the member's value.
        if (at_ < text_.size() && text_[at_] == closing(c)) {
          ++at_;
          open.pop_back();
        } else {
          if (c == '{' && !member_name()) return false;
          value_done = false;
        }
      } else if (c == '"') {
        if (!string()) return false;
      } else {
        // Numbers, true, false and null are taken as a run up to a delimiter or whitespace,
        // without checking their spelling; only an empty run fails.
        const std::size_t start = at_;
        while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']' && text_[at_] != ' ' &&
               text_[at_] != '\t' && text_[at_] != '\n' && text_[at_] != '\r') {
          ++at_;
        }
        if (at_ == start) return false;
      }
      if (!value_done) continue;
      // After a value: close the containers that end here; a comma goes on
      // with the next element, or the next member of an object.
      for (;;) {
        // Once no container is open, the single top-level value is complete and the cursor sits
        // just after it.
        if (open.empty()) return true;
        skip_space();
        if (at_ >= text_.size()) return false;
        const char next = text_[at_++];
        if (next == closing(open.back())) {
          open.pop_back();
          continue;
        }
        if (next != ',') return false;
        // In an object, a comma must be followed by the next member's name and colon before the
        // loop reads its value.
        if (open.back() == '{' && !member_name()) return false;
        break;
      }
    }
  }

 private:
  bool member_name() {
    if (!string()) return false;
    return take(':');
  }

  std::optional<char32_t> hex4() {
    // Needs four characters left, and each adds one hex digit; for example, "00e9" gives 0xE9.
    if (at_ + 4 > text_.size()) return std::nullopt;
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<char32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<char32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<char32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }

  // Writes the code point as 1 to 4 UTF-8 bytes chosen by its range; for example, 0xE9 becomes
  // 0xC3 0xA9.
  static void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// Refuses oversized text before scanning. "key" must be literally the first member, so
// {"cmd":..,"key":..} yields nothing even when the key is right.
std::optional<std::string> call_key(std::string_view text) {
  if (text.size() > kMaxCallText) return std::nullopt;
  Scanner scan(text);
  if (!scan.take('{')) return std::nullopt;
  const auto name = scan.string();
  if (!name || *name != "key" || !scan.take(':')) return std::nullopt;
  return scan.string();
}

Result<CallParts> call_parts(std::string_view text) {
  constexpr const char* kMalformed = "the call is malformed";
  Scanner scan(text);
  if (!scan.take('{')) return fail(kMalformed);
  // name stays empty if "cmd" is absent, and args_json stays "{}" if "args" is absent. A repeated
  // member overwrites the earlier one, so the last one wins.
  CallParts parts{{}, "{}"};
  bool first = true;
  while (!scan.take('}')) {
    if (!first && !scan.take(',')) return fail(kMalformed);
    first = false;
    const auto name = scan.string();
    if (!name || !scan.take(':')) return fail(kMalformed);
    // Whitespace is skipped before start is recorded, so the args slice begins at the value's
    // first character.
    scan.skip_space();
    const std::size_t start = scan.position();
    if (*name == "cmd") {
      auto value = scan.string();
      if (!value) return fail(kMalformed);
      parts.name = std::move(*value);
    } else if (*name == "args") {
      if (!scan.skip_value(kMaxArgsDepth)) return fail("the call's arguments are malformed or nested too deeply");
      // The slice ends where skip_value stopped, just after the value, so it carries no trailing
      // whitespace.
      parts.args_json = std::string(text.substr(start, scan.position() - start));
    } else if (!scan.skip_value(kMaxArgsDepth)) {
      return fail(kMalformed);
    }
  }
  // Only whitespace may follow the closing brace.
  if (!scan.at_end()) return fail(kMalformed);
  return parts;
}

}  // namespace qb::shell
