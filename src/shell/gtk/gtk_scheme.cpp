/*
 * Serves the page origin from an AssetStore through a custom URI scheme. register_page_scheme
 * marks the scheme secure and CORS-enabled and installs on_request with the store as its user
 * data. on_request accepts only the host "localhost" and passes the rest of the address to
 * store.serve. It answers with status 200, the content type and any Content-Security-Policy, or
 * with a not-found error. is_page_origin checks an address against kOrigin with the same
 * end-of-host rule.
 */
#include "shell/gtk/gtk_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "shell/gtk/gobject_ptr.h"

namespace qb::shell::gtk {
namespace {

void finish_not_found(WebKitURISchemeRequest* request) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// Main thread: WebKit calls scheme handlers there, and a request is finished
// before the handler returns.
void on_request(WebKitURISchemeRequest* request, gpointer user_data) {
  const auto& store = *static_cast<const AssetStore*>(user_data);
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);

  // "quillborne://localhost/<path>[?query][#fragment]": only the fixed host answers.
  const std::string_view prefix = "quillborne://";
  if (uri.substr(0, prefix.size()) != prefix) return finish_not_found(request);
  const std::string_view rest = uri.substr(prefix.size());
  const auto host_end = rest.find_first_of("/?#");
  const std::string_view host = rest.substr(0, host_end);
  if (host != "localhost") return finish_not_found(request);
  // The path keeps its leading '/' and any query or fragment; serve receives it unchanged.
  const std::string_view path = host_end == std::string_view::npos ? std::string_view{} : rest.substr(host_end);

  auto served = store.serve(path);
  if (!served) return finish_not_found(request);

  // The served bytes move onto the heap so the GBytes can point at them without a copy; the free
  // function deletes the string once the last reference to the bytes is gone.
  auto* body = new std::string(std::move(served->bytes));
  const gsize length = body->size();
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), length, [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // Drops this function's reference; the stream keeps its own.
  g_bytes_unref(bytes);

  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  if (served->policy) soup_message_headers_append(headers, "Content-Security-Policy", served->policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const AssetStore& store) {
  const std::string scheme(kScheme);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  // There is no destroy notify, so the context never frees the store; it is only read back as
  // const in on_request.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), &on_request, const_cast<AssetStore*>(&store),
                                         nullptr);
}

bool is_page_origin(std::string_view uri) {
  return uri.substr(0, kOrigin.size()) == kOrigin && (uri.size() == kOrigin.size() || uri[kOrigin.size()] == '/' ||
                                                      uri[kOrigin.size()] == '?' || uri[kOrigin.size()] == '#');
}

}  // namespace qb::shell::gtk
