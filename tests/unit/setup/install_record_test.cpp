// The record names the very files the install wrote, whatever bytes their
// paths hold, and a damaged record names nothing outside absolute paths.
#include <gtest/gtest.h>

#include "setup/install_record.h"

namespace vesk {
namespace {

TEST(InstallRecord, KeepsEveryPathByteForByte) {
  InstallRecord r;
  r.version = "3.0.0";
  r.add({WrittenKind::Folder, "/home/Ann Zo\xC3\xAB/.local/opt", {}});
  r.add({WrittenKind::File, "/home/x/\xFF\xFE name", {}});
  r.add({WrittenKind::Link, "/home/x/.local/bin/vesk", "/home/x/\x80/vesk"});
  r.add({WrittenKind::Cache, "/home/x/.local/share/applications/mimeinfo.cache", {}});
  r.add({WrittenKind::File, "/home/x/\xFF\xFE name", {}});  // listed once
  auto back = parse_record(record_text(r));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->version, "3.0.0");
  EXPECT_EQ(back->written, r.written);
  EXPECT_EQ(back->written.size(), 4u);
}

TEST(InstallRecord, DropsWhatIsNotAnAbsolutePathOfAKnownKind) {
  auto r = parse_record(R"({"written":[
    {"kind":"file","path":"relative/file"},
    {"kind":"file","path":"/ok"},
    {"kind":"tree","path":"/home"},
    {"kind":"link","path":"/link"},
    {"kind":"file","path_hex":"2f7"},
    {"kind":"folder","path_hex":"2f61"}]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->written, (std::vector<Written>{{WrittenKind::File, "/ok", {}}, {WrittenKind::Folder, "/a", {}}}));
  EXPECT_FALSE(parse_record("[]"));
  EXPECT_FALSE(parse_record("{\"written\":{}}"));
}

}  // namespace
}  // namespace vesk
