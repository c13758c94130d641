/*
 * Decodes one shell command and runs the handler registered under its name.
 */
#include "main/ipc/dispatch.h"

#include "main/app/feature.h"
#include "main/ipc/args.h"
#include "vault/secret.h"

namespace vesk {

void dispatch_command(AppState& s, std::string& body) {
  IpcMessage m = decode_message(IpcMessage::Kind::Shell, std::nullopt, body);
  if (m.name.empty()) return;
  if (CommandHandler h = find_command(m.name)) h(s, m);
  // The wipe follows the handler, which still needs the texts, and happens even when no handler
  // was found.
  if (m.name.starts_with("vault.") || m.name.starts_with("login.")) {
    wipe_json_texts(m.body);
    wipe_string(body);
  }
}

void wipe_json_texts(Json& j) {
  // get_ref reaches the stored string itself; get would wipe a copy.
  if (j.is_string()) wipe_string(j.get_ref<std::string&>());
  else if (j.is_structured())
    for (Json& v : j) wipe_json_texts(v);
}

}  // namespace vesk
