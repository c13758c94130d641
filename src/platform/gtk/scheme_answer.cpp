/*
 * Wraps a copy of the body in a memory stream, attaches status and headers to a response, and
 * finishes the request with it in one go.
 */
#include "platform/gtk/scheme_answer.h"

#include "platform/gtk/gobject_ptr.h"

namespace vesk::gtk {

void finish_scheme_request(WebKitURISchemeRequest* request, int status,
                           const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
  // The bytes are a copy, so the caller's body may go once this returns; the stream holds its own
  // reference to them.
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  SoupMessageHeaders* out = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0)
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    soup_message_headers_append(out, name.c_str(), value.c_str());
  }
  // The response takes ownership of the header table, so it is not freed here.
  webkit_uri_scheme_response_set_http_headers(response.get(), out);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace vesk::gtk
