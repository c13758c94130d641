/*
 * Turns a request into the text sent between processes and back. A plain opening travels as the
 * bare url; quit and private openings are JSON, recognised by their leading "{".
 */
#include "main/startup/instance_message.h"

#include "main/ipc/args.h"
#include "util/json.h"

namespace vesk {

std::string instance_message(const InstanceRequest& r) {
  if (r.kind == InstanceRequest::Kind::Quit) return OrderedJson{{"quit", true}}.dump();
  if (!r.private_window) return r.url;
  return OrderedJson{{"open", r.url}, {"private", true}}.dump();
}

InstanceRequest read_instance_message(std::string_view text) {
  InstanceRequest r;
  if (!text.starts_with('{')) {
    r.url = std::string(text);
    return r;
  }
  Json body = parse_json(text).value_or(Json());
  // Looked at first: a message with both "quit" and "open" quits.
  if (flag_arg(body, "quit").value_or(false)) {
    r.kind = InstanceRequest::Kind::Quit;
    return r;
  }
  r.url = text_arg(body, "open");
  r.private_window = flag_arg(body, "private").value_or(false);
  return r;
}

}  // namespace vesk
