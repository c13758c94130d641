#pragma once
// The backups' texts for the person. They are shown as they stand and are
// also the keys of the localisation pack.

namespace vesk::backup_text {

inline constexpr char kNotBackup[] = "Ce fichier n'est pas une sauvegarde de vesk.";
inline constexpr char kDamaged[] = "Sauvegarde abîmée ou trop grosse : rien n'a été changé.";
// Put before the system's error text.
inline constexpr char kFailed[] = "Échec : ";

}  // namespace vesk::backup_text
