#include "main/ipc/dispatch.h"

#include "main/app/feature.h"
#include "main/ipc/args.h"

namespace vesk {

void dispatch_command(AppState& s, std::string_view body) {
  IpcMessage m = decode_message(IpcMessage::Kind::Shell, std::nullopt, body);
  if (m.name.empty()) return;
  if (CommandHandler h = find_command(m.name)) h(s, m);
}

}  // namespace vesk
