/*
 * Escapes text octet by octet for query values and form bodies. Each encoder passes a small set of
 * ASCII characters through and turns every other octet, each octet of a multi-octet UTF-8
 * character included, into "%XX".
 */
#include "net/url_encoding.h"

namespace qb::net {
namespace {

bool alphanumeric(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Splits the octet into its high and low nibbles: a space (0x20) becomes "%20", and 0xC3 becomes
// "%C3".
void append_escaped(std::string& out, char c) {
  static constexpr char hex[] = "0123456789ABCDEF";
  const auto octet = static_cast<unsigned char>(c);
  out.push_back('%');
  out.push_back(hex[octet >> 4]);
  out.push_back(hex[octet & 0x0f]);
}

}  // namespace

std::string percent_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (alphanumeric(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(c);
    } else {
      append_escaped(out, c);
    }
  }
  return out;
}

std::string form_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (alphanumeric(c) || std::string_view("!()*-._~").find(c) != std::string_view::npos) {
      out.push_back(c);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      append_escaped(out, c);
    }
  }
  return out;
}

std::string form_body(const FormPairs& pairs) {
  std::string body;
  for (const auto& [name, value] : pairs) {
    // The "&" goes before every pair except the first; an empty list of pairs gives an empty body.
    if (!body.empty()) body.push_back('&');
    body += form_encode(name);
    body.push_back('=');
    body += form_encode(value);
  }
  return body;
}

}  // namespace qb::net
