#pragma once
// Importing logins from a file another browser or password manager
// exported (CSV) or a plain text file: the vault.import, vault.importok and
// vault.importdel commands, the file chosen, and the panel's import notice.
#include "main/app/app_state.h"
#include "main/ipc/args.h"

namespace vesk {

void cmd_vault_import(AppState& s, const IpcMessage& m);
void cmd_vault_importok(AppState& s, const IpcMessage& m);
void cmd_vault_importdel(AppState& s, const IpcMessage& m);

// The open dialog closed; false when the file was not for the import.
bool import_file_chosen(AppState& s, const FileChosen& e);

// The panel's `vault.import`: null, or {msg, file}.
OrderedJson import_json(const AppState& s);

}  // namespace vesk
