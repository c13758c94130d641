/*
 * Drives the extension archive code with packages built in memory: entry names through
 * is_safe_entry_name, whole zips through extract_zip, and signed or unsigned packages through
 * unpack_package. Extraction goes into temporary folders, and the tests look at both the returned
 * error and what is left on disk, since a refusal can still leave files behind. Error texts are
 * compared in French, exactly or by prefix, so rewording one in the program means changing it
 * here. The UnpackPackage tests share one signing key and the extension id computed from it, which
 * is also the name of the folder an install ends up in.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "extensions/package_unpack.h"
#include "extensions/zip_extract.h"
#include "package_builder.h"
#include "test_support.h"

namespace vesk {

namespace {

using test::entries_of;
using test::get_file;
using test::make_zip;
using test::put_file;
using test::TempDir;
using test::ZipEntry;

// Compared byte for byte after extraction. Other packages here carry "{}" instead, so this text
// also tells which copy of a manifest is on disk.
const std::string kManifest = R"({"name":"Sample","version":"1.0","manifest_version":3})";

}  // namespace

// The name alone is judged, with no folder to resolve it against: "js/.." is refused for
// containing "..", although it would stay inside the target. One trailing slash marks a folder, so
// "a/b/" passes, while "a//" has an empty part and fails.
TEST(ZipEntryNames, OnlyPlainRelativeNamesAreSafe) {
  struct Case {
    std::string name;
    bool safe;
  };
  const Case cases[] = {
      {"manifest.json", true},
      {"js/app.js", true},
      {"_locales/fr/", true},
      {"a/b/c/d.png", true},
      {"", false},
      {"/", false},
      {"/etc/passwd", false},
      {"../evil.js", false},
      {"js/../../evil.js", false},
      {"js/..", false},
      {"./manifest.json", false},
      {"js//app.js", false},
      {"js\\app.js", false},
      {"..\\evil.js", false},
      {"C:/Windows/evil.dll", false},
      {"c:evil", false},
      {"tab\tname", false},
      {std::string("new\nline"), false},
      {"a/b/", true},
      {"a//", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_safe_entry_name(c.name), c.safe) << c.name;
}

TEST(ExtractZip, WritesFoldersAndFiles) {
  TempDir dir;
  // "img/" and "_locales/fr/" have no entry of their own, so extraction has to make parent folders
  // itself. The icon holds a NUL byte; its length of 6 is given because a bare literal would end
  // there.
  std::string zip = make_zip({{"manifest.json", kManifest},
                              {"_locales/", ""},
                              {"_locales/fr/messages.json", "{}"},
                              {"img/icon.png", std::string("\x89PNG\0\1", 6)},
                              {"empty.txt", ""}});
  ASSERT_TRUE(extract_zip(zip, dir.path()));
  EXPECT_EQ(get_file(dir / "manifest.json"), kManifest);
  EXPECT_EQ(get_file(dir / "img/icon.png"), std::string("\x89PNG\0\1", 6));
  EXPECT_TRUE(fs::is_directory(dir / "_locales/fr"));
  // get_file returns an empty string for a missing file too, so only the file type proves that an
  // entry without data was written.
  EXPECT_TRUE(fs::is_regular_file(dir / "empty.txt"));
}

TEST(ExtractZip, HostileArchivesWriteNothingOutside) {
  struct Case {
    std::string name;
    std::vector<ZipEntry> entries;
  };
  const Case cases[] = {
      {"parent folder", {{"manifest.json", kManifest}, {"../outside.js", "x"}}},
      {"deep parent", {{"manifest.json", kManifest}, {"a/../../outside.js", "x"}}},
      {"absolute", {{"manifest.json", kManifest}, {"/tmp/vesk-outside.js", "x"}}},
      {"backslashes", {{"manifest.json", kManifest}, {"..\\outside.js", "x"}}},
      {"drive letter", {{"manifest.json", kManifest}, {"C:/outside.js", "x"}}},
      {"symbolic link", {{"manifest.json", kManifest}, {"link", "/etc", S_IFLNK | 0777}}},
      {"fifo", {{"manifest.json", kManifest}, {"pipe", "", S_IFIFO | 0644}}},
      {"file then folder of the same name", {{"a", "x"}, {"a/b", "y"}}},
  };
  for (const auto& c : cases) {
    TempDir root;
    // The target lies one level down, so that "../outside.js" would land in root, a folder of this
    // test that can be listed, and not among the system's other temporary files.
    fs::path target = root / "work";
    fs::create_directories(target);
    auto result = extract_zip(make_zip(c.entries), target);
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().starts_with("extraction impossible (")) << c.name << ": " << result.error();
    // Looks beside the target, not inside it: what was already extracted into "work" when the
    // refusal came is not checked here.
    EXPECT_EQ(entries_of(root.path()), std::vector<std::string>{"work"}) << c.name;
    // The absolute name would not show up in root's listing, so its fixed path is checked apart. A
    // file left there by anything else would fail this test too.
    EXPECT_FALSE(fs::exists("/tmp/vesk-outside.js"));
  }
}

// The harmless manifest comes first in the archive, so an empty folder afterwards shows that the
// names are all checked before the first write, not one by one during extraction.
TEST(ExtractZip, RefusesNamesBeforeWritingAnything) {
  TempDir dir;
  auto result = extract_zip(make_zip({{"manifest.json", kManifest}, {"../x.js", "x"}}), dir.path());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "extraction impossible (nom refusé : ../x.js)");
  EXPECT_TRUE(entries_of(dir.path()).empty());
}

TEST(ExtractZip, CapsWhatAnArchiveMayInflateTo) {
  // 4 MiB of zeros compress to a few kilobytes.
  std::string zeros(4u << 20, '\0');
  // The same archive is refused under a cap of 1 MiB and accepted under one of 8 MiB, so the limit
  // decides and not some defect of the archive: 4194304 bytes lie between 1048576 and 8388608.
  std::string bomb = make_zip({{"manifest.json", kManifest}, {"zeros.bin", zeros}});
  // Guards the premise: at under 65536 bytes the archive itself is far below the 1 MiB cap, so the
  // refusal can only come from its inflated size.
  ASSERT_LT(bomb.size(), 64u << 10);
  {
    TempDir dir;
    auto result = extract_zip(bomb, dir.path(), UnpackLimits{.max_entries = 100, .max_total_bytes = 1u << 20});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "extraction impossible (archive trop volumineuse une fois décompressée)");
  }
  {
    TempDir dir;
    std::vector<ZipEntry> many;
    // Twelve entries of one byte make 12 bytes, nowhere near the byte cap, which leaves the limit
    // of 10 entries as the reason to refuse.
    for (int i = 0; i < 12; ++i) many.push_back({"f" + std::to_string(i), "x"});
    auto result = extract_zip(make_zip(many), dir.path(), UnpackLimits{.max_entries = 10, .max_total_bytes = 1u << 20});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "extraction impossible (trop de fichiers dans l'archive)");
  }
  TempDir dir;
  EXPECT_TRUE(extract_zip(bomb, dir.path(), UnpackLimits{.max_entries = 100, .max_total_bytes = 8u << 20}));
}

TEST(ExtractZip, AnArchiveLyingAboutItsSizesIsCaughtWhileInflating) {
  // The central directory and local header announce 10 bytes for an entry
  // that inflates to 1 MiB: the entry stops at what it declared, well
  // before the cap.
  std::string zip = make_zip({{"big.bin", std::string(1u << 20, 'a')}});
  // Writes the value least significant byte first, as zip headers store numbers: 10 becomes 0a 00
  // 00 00.
  auto patch_u32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
  };
  // A fixed offset works because the only entry's header starts at byte 0. The central directory
  // comes after the compressed data, so its place has to be searched for by signature.
  patch_u32(22, 10);  // local header: uncompressed size
  std::size_t central = zip.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  patch_u32(central + 24, 10);  // central directory: uncompressed size
  TempDir dir;
  // The cap of 4096 is above the 10 bytes declared, so a check of declared sizes lets the entry
  // through and the error has to come from inflating it.
  auto result = extract_zip(zip, dir.path(), UnpackLimits{.max_entries = 10, .max_total_bytes = 4096});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "extraction impossible (entrée plus grande que déclarée : big.bin)");
  // file_size throws when the file is missing, so this also expects the partial file to be there:
  // extract_zip does not tidy up after this failure.
  EXPECT_LE(fs::file_size(dir / "big.bin"), 10u);
}

TEST(ExtractZip, ArchivesWrittenAsAStreamAreRead) {
  // Zero sizes and CRC in each local header (with a Zip64 field), the
  // real ones in a data descriptor after the data and in the central
  // directory, which does not say the same version or fields.
  std::string zip = test::make_streamed_zip({{"manifest.json", kManifest}, {"js/", ""}, {"js/a.js", "let a = 1;"}});
  ASSERT_EQ(zip.substr(0, 4), "PK\x03\x04");
  // Bytes 18 to 25 of a local header are the compressed and uncompressed sizes, four bytes each.
  // Without this check the test could pass on an ordinary zip and prove nothing about streamed
  // ones.
  ASSERT_EQ(zip.substr(18, 8), std::string(8, '\0')) << "the local header says nothing of the sizes";
  TempDir dir;
  auto result = extract_zip(zip, dir.path());
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(get_file(dir / "manifest.json"), kManifest);
  EXPECT_EQ(get_file(dir / "js/a.js"), "let a = 1;");
  // The checks of names, sizes and counts hold for them too.
  TempDir other;
  EXPECT_FALSE(extract_zip(test::make_streamed_zip({{"../x.js", "x"}}), other.path()));
  EXPECT_FALSE(extract_zip(test::make_streamed_zip({{"a", "1"}, {"b", "2"}}), other.path(), UnpackLimits{.max_entries = 1}));
  // 100 bytes against a cap of 99: a single byte over is enough.
  EXPECT_FALSE(extract_zip(test::make_streamed_zip({{"a", std::string(100, 'x')}}), other.path(),
                           UnpackLimits{.max_entries = 10, .max_total_bytes = 99}));
  // One look covers the three refusals above, so none of them may have written anything before
  // failing.
  EXPECT_TRUE(entries_of(other.path()).empty());
}

// These names are skipped, not refused: the extraction still succeeds. They are reserved only at
// the top of the package, so the same name under "sub/" is an ordinary file.
TEST(ExtractZip, ProgramMarkersAreNeverTakenFromAPackage) {
  TempDir dir;
  ASSERT_TRUE(extract_zip(make_zip({{"manifest.json", kManifest},
                                    {"manifest.orig.json", R"({"permissions":["<all_urls>"]})"},
                                    {".vesk-local", "/home"},
                                    {"sub/manifest.orig.json", "{}"}}),
                          dir.path()));
  EXPECT_FALSE(fs::exists(dir / "manifest.orig.json"));
  EXPECT_FALSE(fs::exists(dir / ".vesk-local"));
  EXPECT_TRUE(fs::exists(dir / "sub/manifest.orig.json"));
}

TEST(ExtractZip, UnreadableArchivesSayWhy) {
  std::string zip = make_zip({{"manifest.json", kManifest}});
  // The end record of a zip takes at least 22 bytes, so dropping the last 10 leaves it incomplete.
  // The first and last cases begin with "PK" as well, so those two letters are not enough to
  // accept a file.
  const std::string cases[] = {
      "PK\x03\x04 not really a zip",
      zip.substr(0, zip.size() - 10),  // end of central directory cut off
      std::string("PK") + std::string(100, '\0'),
  };
  for (const auto& bytes : cases) {
    TempDir dir;
    auto result = extract_zip(bytes, dir.path());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("archive illisible (")) << result.error();
  }
}

// Packages are installed directly in the temporary folder, so entries_of(ext()) lists installed
// extensions and leftovers alike. Members are initialised in the order they are declared, so key
// must stay above id.
class UnpackPackage : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path ext() const { return dir.path(); }
  const test::SigningKey& key = test::test_rsa_key();
  std::string id = key.extension_id();
};

TEST_F(UnpackPackage, StorePackagesMustBeSignedForTheId) {
  std::string zip = test::make_extension_zip(kManifest);
  // The id is given twice: first the extension the package must belong to, then the folder name to
  // install under, which differs for a staged update.
  auto installed = unpack_package(test::make_crx3(zip, key), ext(), id, id, PackageSource::Store);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(*installed, ext() / id);
  EXPECT_EQ(get_file(ext() / id / "manifest.json"), kManifest);
  // Nothing but the final folder may remain, so no "<id>.tmp" is left beside it.
  EXPECT_EQ(entries_of(ext()), std::vector<std::string>{id});

  // No signature, the older CRX2 form, and a CRX3 signed with another key. All wrap the same zip
  // that was just installed, so the contents cannot be what is refused.
  const std::string refused[] = {zip, test::make_crx2(zip), test::make_crx3(zip, test::other_rsa_key())};
  for (const auto& package : refused) {
    auto result = unpack_package(package, ext(), id, id, PackageSource::Store);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("paquet refusé : ")) << result.error();
    EXPECT_EQ(entries_of(ext()), std::vector<std::string>{id});
    EXPECT_EQ(get_file(ext() / id / "manifest.json"), kManifest);  // the installed copy stays
  }
}

TEST_F(UnpackPackage, PackagesLoadedByTheUserMayBeAnyFormat) {
  std::string zip = test::make_extension_zip(kManifest);
  // Each pass installs under the same id, so from the second on it also covers replacing a folder
  // that already exists.
  for (const auto& package : {zip, test::make_crx2(zip), test::make_crx3(zip, test::other_rsa_key())}) {
    auto result = unpack_package(package, ext(), id, id, PackageSource::User);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(get_file(ext() / id / "js/background.js"), "console.log('hello');\n");
  }
}

TEST_F(UnpackPackage, BadPackagesLeaveNothingHalfWritten) {
  // A good copy goes in first, so that each refusal below can be shown to have neither removed nor
  // replaced it.
  ASSERT_TRUE(unpack_package(make_zip({{"manifest.json", kManifest}}), ext(), id, id, PackageSource::User));
  struct Case {
    std::string name;
    std::string package;
    std::string error;
  };
  // A manifest.json has to be a file at the top level: a folder of that name does not count. The
  // hostile package carries "{}" as its manifest, so swapping it in too early would show in the
  // comparison with kManifest.
  const Case cases[] = {
      {"empty", "", "ce n'est pas une extension Chrome valide"},
      {"text", "not a package at all", "ce n'est pas une extension Chrome valide"},
      {"manifest in a sub-folder", make_zip({{"ext/manifest.json", kManifest}}), "manifest.json manquant"},
      {"no manifest", make_zip({{"js/a.js", "x"}}), "manifest.json manquant"},
      {"manifest as a folder", make_zip({{"manifest.json/", ""}, {"a", "x"}}), "manifest.json manquant"},
      {"hostile name", make_zip({{"manifest.json", "{}"}, {"../x", "x"}}), "extraction impossible (nom refusé : ../x)"},
  };
  for (const auto& c : cases) {
    auto result = unpack_package(c.package, ext(), id, id, PackageSource::User);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    EXPECT_EQ(entries_of(ext()), std::vector<std::string>{id}) << c.name;
    EXPECT_EQ(get_file(ext() / id / "manifest.json"), kManifest) << c.name;
  }
  auto truncated = make_zip({{"manifest.json", kManifest}});
  // Half the bytes still begin like a zip but lose the directory at the end, hence "archive
  // illisible" and not the message that plain text gets.
  auto result = unpack_package(truncated.substr(0, truncated.size() / 2), ext(), id, id, PackageSource::User);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("archive illisible (")) << result.error();
  EXPECT_EQ(entries_of(ext()), std::vector<std::string>{id});
}

TEST_F(UnpackPackage, AnUpdateNeverTouchesAnInstallInProgress) {
  // An install of the same id is extracting into "<id>.tmp" right now.
  put_file(ext() / (id + ".tmp") / "manifest.json", "{}");
  // The target "<id>.upd" differs from the id, and the work must stay clear of "<id>.tmp": a
  // working folder named after the id alone would overwrite the other install's files.
  auto staged = unpack_package(make_zip({{"manifest.json", kManifest}}), ext(), id, id + ".upd", PackageSource::User);
  ASSERT_TRUE(staged) << staged.error();
  EXPECT_EQ(*staged, ext() / (id + ".upd"));
  EXPECT_EQ(get_file(ext() / (id + ".tmp") / "manifest.json"), "{}");
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(entries_of(ext()), (std::vector<std::string>{id + ".tmp", id + ".upd"}));
}

TEST_F(UnpackPackage, OnlyIdsBecomeFolderNames) {
  std::string zip = make_zip({{"manifest.json", kManifest}});
  // A valid id does not excuse the target: "<id>.tmp" is refused although it starts with the id,
  // and so is an unrelated name.
  const std::pair<std::string, std::string> bad[] = {
      {"../../etc", "../../etc"}, {id, "../" + id}, {id, id + ".tmp"}, {id, "other"}, {"", ""}};
  for (const auto& [i, target] : bad) {
    auto result = unpack_package(zip, ext(), i, target, PackageSource::User);
    ASSERT_FALSE(result) << target;
    EXPECT_EQ(result.error(), "ID invalide");
  }
  // The ids are checked before any folder is made.
  EXPECT_TRUE(entries_of(ext()).empty());
}

}  // namespace vesk
