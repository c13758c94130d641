#pragma once
// Shell command handlers built so far, by subsystem.
#include "main/app/app_state.h"
#include "main/ipc/args.h"

namespace vesk {

// Shell, panel and window.
void cmd_ready(AppState& s, const IpcMessage& m);
void cmd_panel(AppState& s, const IpcMessage& m);
void cmd_key(AppState& s, const IpcMessage& m);
void cmd_devtools(AppState& s, const IpcMessage& m);
void cmd_restart(AppState& s, const IpcMessage& m);
// Tabs.
void cmd_select(AppState& s, const IpcMessage& m);
void cmd_close(AppState& s, const IpcMessage& m);
void cmd_tabfocus(AppState& s, const IpcMessage& m);
void cmd_tabs_order(AppState& s, const IpcMessage& m);
// Address input and links.
void cmd_go(AppState& s, const IpcMessage& m);
void cmd_engine(AppState& s, const IpcMessage& m);
void cmd_copyclean(AppState& s, const IpcMessage& m);
// Language.
void cmd_lang(AppState& s, const IpcMessage& m);

}  // namespace vesk
