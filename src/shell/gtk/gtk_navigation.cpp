/*
 * Decides where the web view may go. Addresses of the page origin always pass. The documents only
 * frames may show (about:srcdoc, the origin's blob URLs, the two video hosts) pass in a subframe,
 * or come back as subframe_only while the frame is not yet known. An outside http, https, mailto
 * or tel address goes to the opener only when the writer asked for it; anything else is dropped.
 * SubframeOnlyNavigations holds the subframe_only ones in a bounded queue until the frame is
 * known.
 */
#include "shell/gtk/gtk_navigation.h"

#include <cctype>
#include <iterator>
#include <string>

#include "build_config.h"
#include "shell/gtk/gtk_scheme.h"

namespace qb::shell::gtk {
namespace {

std::string lower_scheme(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme;
  for (char c : uri.substr(0, colon)) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

bool https_host_is(std::string_view uri, std::string_view host) {
  const std::string prefix = "https://" + std::string(host);
  if (uri.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(uri[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return uri.size() == prefix.size() || uri[prefix.size()] == '/' || uri[prefix.size()] == '?' ||
         uri[prefix.size()] == '#';
}

}  // namespace

bool main_frame_may_show(std::string_view uri) { return is_page_origin(uri); }

NavigationVerdict judge_navigation(std::string_view uri, bool asked_by_writer, NavigationFrame frame) {
  if (is_page_origin(uri)) return NavigationVerdict::allow;
  // An empty page is not among the frames' documents: the main frame could
  // be sent there.
  const bool frames_only = uri == "about:srcdoc" || (uri.starts_with("blob:") && is_page_origin(uri.substr(5))) ||
                           https_host_is(uri, qb::build::VIDEO_EMBED_HOST) ||
                           https_host_is(uri, qb::build::VIDEO_PLAYER_HOST);
  if (frames_only && frame == NavigationFrame::subframe) return NavigationVerdict::allow;
  if (frames_only && frame == NavigationFrame::not_known) return NavigationVerdict::subframe_only;
  // A frames-only address bound for the main frame falls through to here; a video host asked for
  // by the writer then goes to the opener.
  const std::string scheme = lower_scheme(uri);
  const bool external = scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
  return external && asked_by_writer ? NavigationVerdict::to_opener : NavigationVerdict::drop;
}

void SubframeOnlyNavigations::note(std::string uri, bool asked_by_writer) {
  // Keeps at most kRemembered entries; the 17th note evicts the oldest.
  if (entries_.size() >= kRemembered) entries_.pop_front();
  entries_.emplace_back(std::move(uri), asked_by_writer);
}

bool SubframeOnlyNavigations::take(std::string_view uri) {
  // The newest of the same address: the one whose load is reporting now.
  for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
    if (entry->first != uri) continue;
    const bool asked = entry->second;
    // std::next(entry).base() is the forward iterator to this same element, which is what erase
    // needs.
    entries_.erase(std::next(entry).base());
    return asked;
  }
  return false;
}

}  // namespace qb::shell::gtk
