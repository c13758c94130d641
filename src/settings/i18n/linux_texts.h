#pragma once
// French keys of the texts the Linux build shows where the Windows texts
// name something Linux does differently (WebView2, DPAPI, the volume mixer,
// the Start menu…). They are pack keys like every other text: pass them
// through translate().
#include <string_view>

namespace vesk::linux_texts {

// The example site of the "(ex : …)" hints and messages; the pages show the
// same one, since the hints are looked up whole.
inline constexpr std::string_view kExampleSite = "wikipedia.org";

// Start-up failure report: the hint that replaces the WebView2 line, and the
// closing line (the program is not called vesk.exe here).
inline constexpr std::string_view kStartupHint =
    "Si l'erreur parle de WebKitGTK : installe WebKitGTK 6.0 avec le gestionnaire de paquets de ton "
    "système (libwebkitgtk-6.0-4 sur Debian et Ubuntu)";
inline constexpr std::string_view kStartupRestart = "puis relance vesk.";
// Start-up failures that only happen here: no display to open the window
// on, and a web engine whose process ends before it shows anything.
inline constexpr std::string_view kNoDisplay = "Aucun affichage : impossible d'ouvrir la fen\xC3\xAAtre.";
inline constexpr std::string_view kEngineDidNotStart =
    "WebKitGTK : le processus web s'est arr\xC3\xAAt\xC3\xA9 au d\xC3\xA9marrage.";

// A download whose bytes are all in while the engine still holds the file:
// no reputation check runs here, the engine is only finishing the file.
inline constexpr std::string_view kEngineFinishingFile = "le moteur termine le fichier…";

// A feature the running system cannot offer.
inline constexpr std::string_view kUnavailable = "Indisponible sur ce système";
inline constexpr std::string_view kAntiStreamUnavailable = "Anti-stream impossible sur ce système";

// Vault binding through the Secret Service instead of the Windows account.
inline constexpr std::string_view kVaultBindHint =
    "Ajoute la protection de ta session : une clé gardée dans le trousseau du système. Si quelqu'un "
    "copie le fichier du coffre, il ne pourra pas l'ouvrir ailleurs, même avec ton mot de passe. "
    "Évite-le si tu utilises vesk sur une clé USB.";
inline constexpr std::string_view kVaultBoundNote =
    "Le coffre est aussi verrouillé par le trousseau de ta session : copié sur un autre PC, il ne "
    "s'ouvre pas, même avec le bon mot de passe.";
inline constexpr std::string_view kVaultBoundElsewhere = "Ce coffre est lié à un autre PC ou un autre compte.";
inline constexpr std::string_view kVaultProtectRefused = "Le trousseau du système refuse de protéger le coffre.";

// Audio output through the system's sound server.
inline constexpr std::string_view kSystemDefaultOutput = "Sortie par défaut du système";
inline constexpr std::string_view kFollowSystem = "Suivre le système";
inline constexpr std::string_view kSoundHint =
    "vesk apparaît sous le nom « vesk » dans le mélangeur de volume du système. Choisis ici où sort son "
    "son, sans changer le reste du PC.";

// Default browser and installer (desktop entries instead of the registry).
inline constexpr std::string_view kRegistrationRefused = "Le système a refusé l'inscription de vesk";
inline constexpr std::string_view kInstallIntro = "Copie vesk et crée tes raccourcis. Rien d'autre n'est touché.";
inline constexpr std::string_view kUninstallIntro =
    "vesk, ses raccourcis et son entrée dans le menu des applications seront supprimés. vesk sera "
    "fermé s'il est ouvert.";
inline constexpr std::string_view kRegisterStep = "Enregistrement dans le système";
inline constexpr std::string_view kUnregisterStep = "Retrait du menu des applications";
inline constexpr std::string_view kAppMenu = "Menu des applications";

// The page a tab shows when the process that drew it has ended.
inline constexpr std::string_view kCrashedTitle = "Cette page a plant\xC3\xA9";
inline constexpr std::string_view kCrashedText = "Le moteur qui l'affichait s'est arr\xC3\xAAt\xC3\xA9.";
inline constexpr std::string_view kReload = "Recharger";

// The games page: what a program shortcut can be here (no .exe, .lnk or .url).
inline constexpr std::string_view kGameProgramHint =
    "Un programme, une AppImage, un script ou un raccourci d'application (.desktop) : il se lance d'un "
    "clic depuis le panneau.";
// No sound server answers (yet): the choice is kept for when one does.
inline constexpr std::string_view kNoSoundServer =
    "Aucun serveur de son : le r\xC3\xA9glage s'applique d\xC3\xA8s qu'il r\xC3\xA9pond.";

}  // namespace vesk::linux_texts
