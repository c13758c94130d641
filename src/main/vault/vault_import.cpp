/*
 * Brings logins from a file the user picks into the unlocked vault. The command only opens the
 * dialog; the answer comes back later through the proxy as a FileChosen event, and the import runs
 * then. A successful import clears the session's error and stores a result naming the file, which
 * the panel's notice shows and the delete command acts on. A failed one leaves its message in the
 * session's vault_error instead.
 */
#include "main/vault/vault_import.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "import/import_apply.h"
#include "import/import_read.h"
#include "import/import_text.h"
#include "main/ipc/toast.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "settings/i18n/language.h"
#include "vault/secret.h"

namespace vesk {

namespace {

// Travels with the dialog's answer and is compared when it returns, so that answers meant for
// other features are passed over.
constexpr const char* kPurpose = "vault.import";

TimePoint now_of(AppState& s) { return s.platform->loop().now(); }

void after_change(AppState& s) {
  push_panel_state(s);
  push_bar_state(s);
}

// An earlier import_result stays in place unless the caller has reset it, as the case of no
// accounts found does.
void fail_with(AppState& s, std::string text) {
  s.vault.session.vault_error = std::move(text);
  after_change(s);
}

// The whole file, refused past the size limit before a byte is read; the
// system's own words when it cannot be read.
Result<std::string> read_import_file(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // When the size cannot be read this check is skipped: fopen then gives the reason, or the loop
  // below holds the limit against the bytes really read, which also covers a file that grows
  // meanwhile.
  if (!ec && size > kImportMaxBytes) return fail("Fichier trop gros (20 Mo maximum).");
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return fail("Fichier illisible : " + std::string(std::strerror(errno)));
  std::string bytes;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.append(buf, n);
    if (bytes.size() > kImportMaxBytes) {
      std::fclose(f);
      return fail("Fichier trop gros (20 Mo maximum).");
    }
  }
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose, which may set errno itself.
  const int err = errno;
  std::fclose(f);
  if (failed) return fail("Fichier illisible : " + std::string(std::strerror(err)));
  return bytes;
}

void import_from(AppState& s, const std::filesystem::path& file) {
  VaultState& v = s.vault.session;
  auto bytes = read_import_file(file);
  if (!bytes) return fail_with(s, bytes.error());
  auto text = decode_import_bytes(*bytes);
  // The bytes hold passwords in clear, so they are wiped once decoded, ahead of the error return;
  // the decoded text is treated the same way after parsing.
  wipe_string(*bytes);
  if (!text) return fail_with(s, text.error());
  ImportRead read = read_import(*text);
  wipe_string(*text);
  if (read.accounts.empty()) {
    s.vault.import_result.reset();
    return fail_with(s, "Aucun mot de passe trouv\xC3\xA9. Il faut un export CSV (Chrome, Firefox, Edge, Bitwarden...) "
                        "ou un .txt avec une ligne par compte : site ; identifiant ; mot de passe.");
  }
  // The vault may have locked itself while the dialog was open.
  if (!v.unlocked) return fail_with(s, "Coffre verrouill\xC3\xA9.");
  auto counts = import_accounts(v, read, s.platform->secret_store(), now_of(s), unix_micros_now());
  if (!counts) return fail_with(s, counts.error());
  bool newly_kept = false;
  // insert().second is true only for a site not yet in the set. With a.com already kept and b.com
  // new, the flag ends true and the settings are saved once; with both already kept nothing is
  // written.
  for (const std::string& site : counts->sites) newly_kept |= s.settings.kept.insert(site).second;
  if (newly_kept) (void)save_settings(s);
  v.vault_error.reset();
  // Counts every entry of the vault, not just those this import brought.
  toast(s, std::to_string(v.entries.size()) + " mots de passe dans le coffre");
  s.vault.import_result = ImportResult{import_summary(*counts), file.string()};
  after_change(s);
}

}  // namespace

void cmd_vault_import(AppState& s, const IpcMessage&) {
  if (!s.vault.session.unlocked) return open_panel(s, "coffre");
  FileDialog dialog{translate("Importer des mots de passe"),
                    {{translate("Mots de passe (CSV, TXT)"), {"csv", "txt", "tsv"}},
                     {translate("Tous les fichiers"), {}}}};
  // The callback holds the proxy rather than the state, and only posts: the import itself runs
  // when the event is handled. A cancelled dialog is posted too, with no path.
  ProxyPtr proxy = s.proxy;
  s.platform->system().choose_file(dialog, [proxy](std::optional<std::filesystem::path> f) {
    proxy->post(FileChosen{kPurpose, f ? std::optional<std::string>(f->string()) : std::nullopt});
  });
}

bool import_file_chosen(AppState& s, const FileChosen& e) {
  if (e.purpose != kPurpose) return false;
  if (e.path && !e.path->empty()) import_from(s, *e.path);  // nothing when cancelled
  // True even for a cancelled dialog, since the event was still this feature's own.
  return true;
}

void cmd_vault_importok(AppState& s, const IpcMessage&) {
  s.vault.import_result.reset();
  after_change(s);
}

void cmd_vault_importdel(AppState& s, const IpcMessage&) {
  if (!s.vault.import_result) return after_change(s);
  // Only the file this import read: the name comes from the dialog the
  // person answered, never from the page.
  std::error_code ec;
  // A file that is already gone sets no error, so it is reported as deleted. On a real error the
  // notice is closed all the same, and the toast alone carries the reason.
  std::filesystem::remove(s.vault.import_result->file, ec);
  s.vault.import_result.reset();
  toast(s, ec ? "Suppression impossible : " + ec.message() : std::string("Fichier supprim\xC3\xA9"));
  after_change(s);
}

OrderedJson import_json(const AppState& s) {
  if (!s.vault.import_result) return nullptr;
  return {{"msg", s.vault.import_result->msg}, {"file", s.vault.import_result->file}};
}

}  // namespace vesk
