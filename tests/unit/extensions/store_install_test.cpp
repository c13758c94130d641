#include <gtest/gtest.h>

#include "extensions/package_fetch.h"
#include "extensions/store_update.h"
#include "common/loopback_server.h"
#include "package_builder.h"
#include "test_support.h"

namespace vesk {

namespace {

using test::entries_of;
using test::Reply;
using test::SeenRequest;

// The version is inserted without escaping, so it must not contain quotes or backslashes. Tests
// also compare this text with the unpacked manifest byte for byte.
std::string manifest_of(const std::string& version) {
  return R"({"name":"Sample","manifest_version":3,"version":")" + version + "\"}";
}

// A store double: the update service answers version checks from `offered`
// and redirects package requests to the package itself, as the real one does.
struct FakeStore {
  std::map<std::string, std::string> packages;  // id -> package bytes
  std::map<std::string, std::string> offered;   // id -> version in the update answer
  std::map<std::string, Reply> overrides;       // id -> reply to the package request
  // Declared last so that it is destroyed first, before the maps its handler reads.
  std::unique_ptr<test::LoopbackServer> server;

  // The handler captures `this`, so a FakeStore must stay at the address where it was constructed.
  FakeStore() {
    server = std::make_unique<test::LoopbackServer>([this](const SeenRequest& r) { return answer(r); });
  }

  static std::string id_in(const std::string& target) {
    auto at = target.find("x=id%3D");
    // The marker is 7 characters long and an id 32, so whatever follows the id, such as "%26uc",
    // is cut off.
    return at == std::string::npos ? "" : target.substr(at + 7, 32);
  }

  Reply answer(const SeenRequest& r) {
    if (r.target.starts_with("/packages/")) {
      // "/packages/" is 10 characters long; taking 32 after it leaves out the ".crx" ending.
      auto it = packages.find(r.target.substr(10, 32));
      return it == packages.end() ? Reply::text("", 404) : Reply::text(it->second);
    }
    const std::string id = id_in(r.target);
    // Both kinds of request carry the id in the same form. This parameter is what tells a package
    // request from a version check.
    if (r.target.find("response=redirect") != std::string::npos) {
      // An override replaces the redirect itself, so the /packages/ branch is reached only if that
      // reply leads there.
      if (auto o = overrides.find(id); o != overrides.end()) return o->second;
      // The redirect is sent even for an id without a package; the 404 then comes from the second
      // request.
      return Reply::redirect(server->origin() + "/packages/" + id + ".crx");
    }
    auto it = offered.find(id);
    // An id that was not offered stands for a failing update service, not for "no update".
    if (it == offered.end()) return Reply::text("", 500);
    // The codebase "x" is no usable address, so a package can only be obtained through the
    // redirect request.
    return Reply::text(R"(<?xml version="1.0" encoding="UTF-8"?><gupdate xmlns="http://www.google.com/update2/response" protocol="2.0"><daystart elapsed_seconds="1"/><app appid=")" +
                       id + R"(" status="ok"><updatecheck codebase="x" version=")" + it->second +
                       R"(" status="ok"/></app></gupdate>)");
  }

  StoreEndpoints endpoints() const {
    StoreEndpoints e = default_store_endpoints();
    e.search_origin = e.update_origin = server->origin();
    e.connect_timeout = e.page_timeout = e.package_timeout = std::chrono::milliseconds(5000);
    // Shorter than the other limits, so a silent server is reported as stalled before the package
    // timeout ends the transfer. The value also shows up as "1 s" in the expected message.
    e.stall_timeout = std::chrono::milliseconds(1000);
    return e;
  }
};

class StoreInstall : public ::testing::Test {
 protected:
  test::TempDir dir;
  FakeStore store;
  // The keys must be declared before `a` and `b`, whose initialisers read them.
  const test::SigningKey& rsa = test::test_rsa_key();
  const test::SigningKey& ec = test::test_ec_key();
  std::string a = rsa.extension_id();
  std::string b = ec.extension_id();

  // The ids are those of the signing keys, so both packages are valid for the id they are stored
  // under.
  void SetUp() override {
    store.packages[a] = test::make_crx3(test::make_extension_zip(manifest_of("1.0")), rsa);
    store.packages[b] = test::make_crx3(test::make_extension_zip(manifest_of("2.0")), ec);
  }
};

}  // namespace

TEST_F(StoreInstall, InstallsEachIdAndReportsEach) {
  store.packages.erase(b);  // the second one is missing from the store
  test::EventSink sink;
  start_install(sink.workers, sink.proxy(), {a, b}, dir.path(), store.endpoints());
  auto events = sink.wait_for(2);
  ASSERT_EQ(events.size(), 2u);
  const auto& first = std::get<ExtInstalled>(events[0]);
  const auto& second = std::get<ExtInstalled>(events[1]);
  ASSERT_TRUE(first.result) << first.result.error();
  EXPECT_EQ(*first.result, (dir / a).string());
  EXPECT_FALSE(first.last);
  ASSERT_FALSE(second.result);
  EXPECT_EQ(second.result.error(), "téléchargement impossible (le serveur a répondu 404)");
  EXPECT_TRUE(second.last);
  EXPECT_FALSE(second.unreachable) << "the store answered";
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{a});

  auto seen = store.server->requests();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/service/update2/crx?response=redirect&prodversion=140.0.0.0&acceptformat=crx3&x=id%3D" +
                                a + "%26uc");
  EXPECT_EQ(seen[0].headers["user-agent"], kStoreUserAgent);
  EXPECT_EQ(seen[0].headers.count("accept-language"), 0u);
  EXPECT_EQ(seen[1].target, "/packages/" + a + ".crx");  // the redirect was followed
}

TEST_F(StoreInstall, AStoreThatGivesNoAnswerIsToldApart) {
  StoreEndpoints closed = store.endpoints();
  closed.update_origin = "http://127.0.0.1:1";  // nothing listens there
  test::EventSink sink;
  start_install(sink.workers, sink.proxy(), {a}, dir.path(), closed);
  auto events = sink.wait_for(1);
  ASSERT_EQ(events.size(), 1u);
  const auto& only = std::get<ExtInstalled>(events[0]);
  ASSERT_FALSE(only.result);
  EXPECT_TRUE(only.result.error().starts_with("téléchargement impossible (")) << only.result.error();
  EXPECT_TRUE(only.unreachable);
}

TEST_F(StoreInstall, RefusesWhatTheStoreMustNotServe) {
  const std::string zip = test::make_extension_zip(manifest_of("1.0"));
  struct Case {
    std::string name;
    std::string package;
    std::string error;
  };
  // The first package is correctly signed, but by its own key, so only the comparison with the
  // requested id can refuse it. The other three fail earlier, as they are not CRX3 at all, and
  // share one message.
  const Case cases[] = {
      {"another extension's package", test::make_crx3(zip, test::other_rsa_key()),
       "paquet refusé : ce n'est pas l'extension demandée"},
      {"bare zip", zip, "paquet refusé : ce n'est pas un paquet CRX3 signé"},
      {"crx2", test::make_crx2(zip), "paquet refusé : ce n'est pas un paquet CRX3 signé"},
      {"empty", "", "paquet refusé : ce n'est pas un paquet CRX3 signé"},
  };
  for (const auto& c : cases) {
    store.packages[a] = c.package;
    auto result = fetch_package(a, dir.path(), a, store.endpoints());
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error(), c.error) << c.name;
    // A refused package must leave nothing in the folder, neither the download nor unpacked files.
    EXPECT_TRUE(entries_of(dir.path()).empty()) << c.name;
  }
}

TEST_F(StoreInstall, BrokenDownloadsSayWhatHappened) {
  const std::string package = store.packages[a];
  Reply cut = Reply::text(package);
  // The reply stops half-way through the package. `stalled` sends the same half but then goes
  // quiet instead of closing.
  cut.send_only = package.size() / 2;
  Reply stalled = cut;
  stalled.stall = true;
  struct Case {
    std::string name;
    Reply reply;
    std::string error_start;
  };
  // The loop case redirects to a path with the same id, so the override answers again and the
  // client has to give up by itself. Where the ending of the message is not fixed, just its start
  // is compared.
  const Case cases[] = {
      {"connection closed half-way", cut, "téléchargement coupé ("},
      {"server goes silent", stalled, "téléchargement coupé (plus rien reçu depuis 1 s)"},
      {"redirect to a local file", Reply::redirect("file:///etc/passwd"), "téléchargement impossible ("},
      {"redirect loop", Reply::redirect("/service/update2/crx?response=redirect&x=id%3D" + a), "téléchargement impossible ("},
      {"refused", Reply::text("", 403), "téléchargement impossible (le serveur a répondu 403)"},
  };
  for (const auto& c : cases) {
    store.overrides[a] = c.reply;
    auto result = fetch_package(a, dir.path(), a, store.endpoints());
    ASSERT_FALSE(result) << c.name;
    EXPECT_TRUE(result.error().starts_with(c.error_start)) << c.name << ": " << result.error();
    EXPECT_TRUE(entries_of(dir.path()).empty()) << c.name;
  }
}

TEST_F(StoreInstall, PackagesAreCapped) {
  StoreEndpoints e = store.endpoints();
  // The limit is inclusive: one byte less than the package size fails, and exactly its size passes
  // below.
  e.max_package_bytes = store.packages[a].size() - 1;
  auto result = fetch_package(a, dir.path(), a, e);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("téléchargement coupé (paquet de plus de")) << result.error();
  e.max_package_bytes = store.packages[a].size();
  EXPECT_TRUE(fetch_package(a, dir.path(), a, e));
}

TEST_F(StoreInstall, AnUnreachableStoreFailsQuickly) {
  // The endpoints must be taken before the server is destroyed, because endpoints() asks it for
  // its address.
  StoreEndpoints e = store.endpoints();
  store.server.reset();  // nothing listens on that port any more
  auto result = fetch_package(a, dir.path(), a, e);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("téléchargement impossible (")) << result.error();
  // The store is down, yet the error is about the id, so the id is checked before a connection is
  // tried. An id with path parts must not get as far as naming a folder.
  EXPECT_EQ(fetch_package("../../etc", dir.path(), "../../etc", e).error(), "ID invalide");
}

TEST(CompareVersions, PieceByPiece) {
  struct Case {
    std::string a, b;
    std::strong_ordering order;
  };
  // Pieces compare as numbers, so 10 beats 9, and a piece that is not a plain number counts as 0.
  // The largest 64-bit value, 18446744073709551615, is still read exactly. Equal here does not
  // mean identical text: "1.2.x" equals "1.2.0".
  const Case cases[] = {
      {"1.10.0", "1.9.9", std::strong_ordering::greater},
      {"1.2.0", "1.2", std::strong_ordering::greater},  // the longer list wins
      {"1.2.x", "1.2.0", std::strong_ordering::equal},  // x reads as 0
      {"2", "10", std::strong_ordering::less},
      {"1.0.0.1", "1.0.0.1", std::strong_ordering::equal},
      {"", "0", std::strong_ordering::equal},
      {"1.-1", "1.0", std::strong_ordering::equal},
      {"1.99999999999999999999", "1.0", std::strong_ordering::equal},  // too big: 0
      {"18446744073709551615", "18446744073709551614", std::strong_ordering::greater},
      {"1..2", "1.0.2", std::strong_ordering::equal},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(ParseUpdateAnswer, TakesTheFirstUpdateCheckVersion) {
  struct Case {
    std::string answer;
    std::optional<std::string> version;
  };
  // Most of these are fragments, not whole documents, so the reader must cope with a missing root
  // or a missing end. A version counts only inside the updatecheck tag, and one whose closing
  // quote is missing runs to the end of the text.
  const Case cases[] = {
      {R"(<app><updatecheck codebase="u" version="1.2.3" status="ok"/></app>)", "1.2.3"},
      {R"(<updatecheck status="noupdate"/>)", std::nullopt},
      {R"(<updatecheck status="noupdate"/><x version="9">)", std::nullopt},  // outside the tag
      {R"(<updatecheck version="1.0"/><updatecheck version="2.0"/>)", "1.0"},
      {R"(<updatecheck version="4.5)", "4.5"},  // cut short
      {"", std::nullopt},
      {"<html>error</html>", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_update_answer(c.answer), c.version) << c.answer;
}

TEST_F(StoreInstall, UpdateCheckStagesOnlyNewerVersions) {
  const std::string c = test::other_rsa_key().extension_id();
  // Older than the installed 1.10.0 although it sorts after it as text, so comparing strings would
  // wrongly stage it.
  store.offered[a] = "1.9.9";
  // Newer than the installed "1.2", since the longer version wins when the shared pieces are
  // equal.
  store.offered[b] = "1.2.0";
  // c: the service answers 500.
  store.packages[b] = test::make_crx3(test::make_extension_zip(manifest_of("1.2.0")), ec);
  test::EventSink sink;
  start_update_check(sink.workers, sink.proxy(), {{a, "1.10.0"}, {b, "1.2"}, {c, "1.0"}}, dir.path(), store.endpoints());
  auto events = sink.wait_for(3);
  ASSERT_EQ(events.size(), 3u);
  std::vector<UpdateOutcome> outcomes;
  std::vector<bool> last;
  for (const auto& e : events) {
    outcomes.push_back(update_outcome_of(std::get<ExtUpdateResult>(e)));
    last.push_back(std::get<ExtUpdateResult>(e).last);
  }
  // The text field depends on the kind: empty for no update, the new version when staged and the
  // message when failed.
  EXPECT_EQ(outcomes[0], (UpdateOutcome{a, UpdateOutcome::Kind::NoUpdate, ""}));
  EXPECT_EQ(outcomes[1], (UpdateOutcome{b, UpdateOutcome::Kind::Staged, "1.2.0"}));
  EXPECT_EQ(outcomes[2].kind, UpdateOutcome::Kind::Failed);
  EXPECT_EQ(outcomes[2].text, "le serveur a répondu 500");
  EXPECT_EQ(last, (std::vector<bool>{false, false, true}));
  // The update is unpacked under its own name, id plus ".upd". The ids without an update leave
  // nothing.
  EXPECT_EQ(entries_of(dir.path()), std::vector<std::string>{b + ".upd"});
  EXPECT_EQ(test::get_file(dir / (b + ".upd") / "manifest.json"), manifest_of("1.2.0"));

  auto seen = store.server->requests();
  // The version check carries the installed version inside x and has no response=redirect.
  EXPECT_EQ(seen[0].target,
            "/service/update2/crx?prodversion=140.0.0.0&acceptformat=crx3&x=id%3D" + a + "%26v%3D1.10.0%26uc");
}

TEST_F(StoreInstall, AnUpdateSignedForAnotherIdIsRefused) {
  // The offered version must be newer, or the package would not be downloaded and its signer not
  // checked.
  store.offered[a] = "9.0";
  // Signed with the other key, the package carries the id of `b` while `a` was asked for.
  store.packages[a] = test::make_crx3(test::make_extension_zip(manifest_of("9.0")), ec);
  auto outcome = check_for_update(a, "1.0", dir.path(), store.endpoints());
  EXPECT_EQ(outcome.kind, UpdateOutcome::Kind::Failed);
  EXPECT_EQ(outcome.text, "paquet refusé : ce n'est pas l'extension demandée");
  EXPECT_TRUE(entries_of(dir.path()).empty());
}

TEST_F(StoreInstall, UpdateAndInstallOfOneIdUseTheirOwnFolders) {
  ASSERT_TRUE(fetch_package(a, dir.path(), a, store.endpoints()));
  store.offered[a] = "1.0.1";
  store.packages[a] = test::make_crx3(test::make_extension_zip(manifest_of("1.0.1")), rsa);
  auto outcome = check_for_update(a, "1.0", dir.path(), store.endpoints());
  EXPECT_EQ(outcome.kind, UpdateOutcome::Kind::Staged);
  EXPECT_EQ(entries_of(dir.path()), (std::vector<std::string>{a, a + ".upd"}));
  // Staging must not touch the installed copy, which still has the old manifest beside the new
  // folder.
  EXPECT_EQ(test::get_file(dir / a / "manifest.json"), manifest_of("1.0"));
}

}  // namespace vesk
