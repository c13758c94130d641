/*
 * Keeps the platform rows as compile-time data and answers two questions about them: which row has
 * a given key, and whether a row names an application to look for. The spans of a row view the
 * name arrays declared above the table, so nothing is allocated and a returned row stays valid for
 * the whole run. No disk is read here: "~/" and '*' are carried as plain text.
 */
#include "games/launchers.h"

#include <algorithm>

namespace vesk {

namespace {

using Names = std::string_view[];

// Linux clients exist for Steam, Discord, Minecraft and Spotify; Roblox runs
// through Sober. The other platforms have none: they open their web page,
// unless something on the system handles their scheme.
constexpr Names kSteamPrograms{"steam"};
// Entry ids keep their ".desktop" ending. The reverse-domain one belongs to the Flatpak package,
// which puts no plain "steam" on PATH.
constexpr Names kSteamEntries{"steam.desktop", "com.valvesoftware.Steam.desktop"};
constexpr Names kSteamFolders{"~/.steam/steam/steam.sh", "~/.local/share/Steam/steam.sh",
                              "~/.steam/debian-installation/steam.sh"};
constexpr Names kDiscordPrograms{"discord", "Discord"};
constexpr Names kDiscordEntries{"discord.desktop", "com.discordapp.Discord.desktop"};
// The '*' stands for a version, as in "app-1.0.9013", so the row outlives an update.
constexpr Names kDiscordFolders{"/usr/share/discord/Discord", "/opt/discord/Discord", "/opt/Discord/Discord",
                                "~/.local/share/discord/Discord", "~/.local/share/discord/app-*/Discord"};
constexpr Names kRobloxEntries{"org.vinegarhq.Sober.desktop"};
constexpr Names kMinecraftPrograms{"minecraft-launcher"};
constexpr Names kMinecraftEntries{"minecraft-launcher.desktop", "com.mojang.Minecraft.desktop"};
constexpr Names kMinecraftFolders{"/opt/minecraft-launcher/minecraft-launcher"};
constexpr Names kSpotifyPrograms{"spotify"};
constexpr Names kSpotifyEntries{"spotify.desktop", "com.spotify.Client.desktop", "spotify_spotify.desktop"};
constexpr Names kSpotifyFolders{"/usr/share/spotify/spotify", "/opt/spotify/spotify"};

// Fields are positional, in the order of Launcher. Several neighbours share a type, so two swapped
// values would still compile.
constexpr Launcher kLaunchers[] = {
    {"steam", "Steam", "https://store.steampowered.com/", "steam", "steam://open/main",
     kSteamPrograms, kSteamEntries, kSteamFolders},
    {"discord", "Discord", "https://discord.com/app", "discord", "discord://-/",
     kDiscordPrograms, kDiscordEntries, kDiscordFolders},
    {"epic", "Epic Games", "https://store.epicgames.com/", "com.epicgames.launcher",
     "com.epicgames.launcher://store", {}, {}, {}},
    {"battlenet", "Battle.net", "https://battle.net/", "battlenet", "battlenet://", {}, {}, {}},
    {"twitch", "Twitch", "https://www.twitch.tv/", "", "", {}, {}, {}},
    {"roblox", "Roblox", "https://www.roblox.com/", "", "", {}, kRobloxEntries, {}},
    {"riot", "Riot Games", "https://www.riotgames.com/", "", "", {}, {}, {}},
    {"ubisoft", "Ubisoft Connect", "https://www.ubisoft.com/", "uplay", "uplay://", {}, {}, {}},
    {"ea", "EA app", "https://www.ea.com/", "", "", {}, {}, {}},
    {"gog", "GOG Galaxy", "https://www.gog.com/", "goggalaxy", "goggalaxy://openGameView/", {}, {}, {}},
    {"minecraft", "Minecraft", "https://www.minecraft.net/", "", "",
     kMinecraftPrograms, kMinecraftEntries, kMinecraftFolders},
    {"xbox", "Xbox", "https://www.xbox.com/", "xbox", "xbox://", {}, {}, {}},
    {"kick", "Kick", "https://kick.com/", "", "", {}, {}, {}},
    {"youtube", "YouTube", "https://www.youtube.com/", "", "", {}, {}, {}},
    {"spotify", "Spotify", "https://open.spotify.com/", "spotify", "spotify:",
     kSpotifyPrograms, kSpotifyEntries, kSpotifyFolders},
};

}  // namespace

std::span<const Launcher> launchers() { return kLaunchers; }

// Compares keys exactly, case included: "steam" finds the first row, "Steam" finds none. The
// pointer leads into the static table and must not be freed.
const Launcher* find_launcher(std::string_view key) {
  if (key.empty()) return nullptr;
  auto it = std::ranges::find(kLaunchers, key, &Launcher::key);
  return it == std::end(kLaunchers) ? nullptr : &*it;
}

// True for Roblox on its desktop id alone; false for Epic Games, which has a scheme but three
// empty spans.
bool has_application(const Launcher& l) {
  return !l.programs.empty() || !l.desktop_ids.empty() || !l.folders.empty();
}

}  // namespace vesk
