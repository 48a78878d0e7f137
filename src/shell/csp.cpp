/*
 * Builds the Content-Security-Policy text for one page. parse splits the configured text at ';'
 * into directives of whitespace-separated words, and served_policy adds 'self' and the hashes to
 * script-src when there are any. The directives are then joined with "; ", so even with no hash
 * the text is rebuilt: whitespace runs become single spaces and empty directives drop.
 */
#include "shell/csp.h"

#include <algorithm>
#include <vector>

namespace qb::shell {
namespace {

struct Directive {
  std::string name;
  std::vector<std::string> sources;
};

// Splits on space, tab and newline only; for example, " a  b\n" gives "a" and "b".
std::vector<std::string> words(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
    if (end > i) out.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return out;
}

std::vector<Directive> parse(std::string_view policy) {
  std::vector<Directive> directives;
  std::size_t start = 0;
  // The <= lets the piece after the last ';' be read too. "a b;c" gives directive a with source b,
  // then directive c. A trailing ';' leaves an empty piece, which is dropped.
  while (start <= policy.size()) {
    const std::size_t end = std::min(policy.find(';', start), policy.size());
    auto parts = words(policy.substr(start, end - start));
    if (!parts.empty()) {
      Directive directive{parts.front(), {}};
      directive.sources.assign(parts.begin() + 1, parts.end());
      directives.push_back(std::move(directive));
    }
    start = end + 1;
  }
  return directives;
}

}  // namespace

std::string served_policy(std::string_view configured, std::span<const std::string_view> global_script_hashes,
                          std::span<const std::string_view> page_hashes) {
  auto directives = parse(configured);
  if (!global_script_hashes.empty() || !page_hashes.empty()) {
    // Only the first script-src is extended, and a hash already listed is added again.
    auto script =
        std::find_if(directives.begin(), directives.end(), [](const Directive& d) { return d.name == "script-src"; });
    if (script == directives.end()) {
      directives.push_back({"script-src", {}});
      script = directives.end() - 1;
    }
    // 'self' is added only when absent, so "script-src 'none'" becomes "script-src 'none' 'self'"
    // followed by the hashes.
    if (std::find(script->sources.begin(), script->sources.end(), "'self'") == script->sources.end()) {
      script->sources.emplace_back("'self'");
    }
    for (auto hash : global_script_hashes) script->sources.emplace_back(hash);
    for (auto hash : page_hashes) script->sources.emplace_back(hash);
  }
  std::string text;
  for (const auto& directive : directives) {
    if (!text.empty()) text += "; ";
    text += directive.name;
    for (const auto& source : directive.sources) {
      text += ' ';
      text += source;
    }
  }
  return text;
}

}  // namespace qb::shell
