// What extensions see of downloads and may ask, as tables: the checks of
// downloads.download, the file name a relative filename gives, the
// DownloadItem object, the search filters and order, onChanged's delta.
#include <gtest/gtest.h>

#include "downloads/reasons.h"
#include "extensions/api_permissions.h"
#include "extensions/download_rules.h"

namespace vesk {
namespace {

// The answer is the last part of a relative path, so "vesk/images/cat.png" gives "cat.png". One
// empty, "." or ".." part refuses the whole name, wherever it stands: "a/./x.txt" is refused
// although it would resolve inside the folder. A backslash, a trailing slash, a leading dot and
// the device name CON are refused too.
TEST(DownloadRules, TheFilenameNeverLeavesTheDownloadFolder) {
  struct Case {
    const char* filename;
    const char* file;  // nullptr: refused
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"vesk/images/cat.png", "cat.png"},  // sub-folders are not made: the file goes in the folder
      {"../x.txt", nullptr},
      {"a/../../x.txt", nullptr},
      {"a/./x.txt", nullptr},
      {"/etc/passwd", nullptr},
      {"a\\b.txt", nullptr},
      {"a//b.txt", nullptr},
      {"dir/", nullptr},
      {"", nullptr},
      {".hidden", nullptr},  // not a plain name: nothing is bent into one
      {"CON", nullptr},
  };
  for (const Case& c : cases) {
    auto got = download_file_component(c.filename);
    if (!c.file) {
      // EXPECT_FALSE lets the test go on after a failure, so the error is read only behind its own
      // check; a wrongly accepted name then shows up as a failed row.
      EXPECT_FALSE(got) << c.filename;
      if (!got) {
        EXPECT_EQ(got.error(), "Invalid filename");
      }
    } else {
      ASSERT_TRUE(got) << c.filename;
      EXPECT_EQ(*got, c.file) << c.filename;
    }
  }
}

// The options are checked and turned into url, name and ask together. A saveAs of true and a
// conflictAction of "prompt" both end as ask = yes, while "overwrite" leaves ask unset. GET and an
// empty header list pass because they ask for nothing extra; another method, a filled header list
// or a body is refused.
TEST(DownloadRules, DownloadOptionsAreChecked) {
  struct Case {
    const char* options;
    const char* error;  // nullptr: accepted
    // The defaults from here on let a refused row stop after its error, and an accepted row name
    // only the results that differ from "no name, no choice about asking".
    const char* url = "";
    const char* name = "";
    int ask = -1;  // -1 the person's setting, 0 no, 1 yes
  } cases[] = {
      {R"({"url":"http://127.0.0.1:8080/f.txt"})", nullptr, "http://127.0.0.1:8080/f.txt"},
      {R"({"url":"HTTPS://Example.com/a b"})", nullptr, "https://example.com/a%20b"},
      {R"({"url":"https://e.com/f","filename":"x/y.bin","saveAs":false})", nullptr, "https://e.com/f", "y.bin", 0},
      {R"({"url":"https://e.com/f","saveAs":true})", nullptr, "https://e.com/f", "", 1},
      {R"({"url":"https://e.com/f","conflictAction":"prompt"})", nullptr, "https://e.com/f", "", 1},
      {R"({"url":"https://e.com/f","conflictAction":"overwrite","method":"GET","headers":[]})", nullptr,
       "https://e.com/f"},
      {R"({"url":"file:///etc/passwd"})", "Invalid URL: only http and https addresses can be downloaded."},
      {R"({"url":"data:text/plain,hi"})", "Invalid URL: only http and https addresses can be downloaded."},
      {R"({"url":"javascript:void 0"})", "Invalid URL: only http and https addresses can be downloaded."},
      {R"({"url":"not an address"})", "Invalid URL"},
      {R"({"url":5})", "Invalid URL"},
      {R"({})", "Invalid URL"},
      {R"("https://e.com/f")", "Invalid download options."},
      {R"({"url":"https://e.com/f","filename":"../x"})", "Invalid filename"},
      {R"({"url":"https://e.com/f","filename":7})", "Invalid filename"},
      {R"({"url":"https://e.com/f","method":"POST"})", "Only GET downloads are supported."},
      {R"({"url":"https://e.com/f","headers":[{"name":"X","value":"1"}]})", "Request headers are not supported."},
      {R"({"url":"https://e.com/f","body":"x"})", "A request body is not supported."},
      {R"({"url":"https://e.com/f","conflictAction":"replace"})", "Invalid conflictAction: replace"},
  };
  for (const Case& c : cases) {
    auto got = check_download_options(Json::parse(c.options));
    if (c.error) {
      ASSERT_FALSE(got) << c.options;
      EXPECT_EQ(got.error(), c.error) << c.options;
      continue;
    }
    ASSERT_TRUE(got) << c.options << ": " << got.error();
    EXPECT_EQ(got->url, c.url) << c.options;
    EXPECT_EQ(got->name, c.name) << c.options;
    // Three states are folded into one int so that a table row can hold them. An explicit saveAs
    // of false gives 0, which must stay apart from a missing saveAs, -1.
    EXPECT_EQ(got->ask.has_value() ? int(*got->ask) : -1, c.ask) << c.options;
  }
}

TEST(DownloadRules, TheCallsNeedTheDownloadsPermission) {
  const Json with = Json::parse(R"({"permissions":["downloads"]})");
  const Json without = Json::parse(R"({"permissions":["storage"]})");
  // call_refusal returns the message when a call is refused and nothing when it is allowed, so a
  // false value here means the call may go ahead.
  EXPECT_FALSE(call_refusal(with, "downloads.download"));
  ASSERT_TRUE(call_refusal(without, "downloads.search"));
  EXPECT_EQ(*call_refusal(without, "downloads.search"),
            "'downloads' requires the \"downloads\" permission in the manifest.");
}

// One stored entry becomes the object extensions see. States 0 and 1 give "in_progress" and
// "complete"; 2 and 3 both give "interrupted" and differ in the error. State 2 maps its reason
// text, and even a free sentence such as "le site a répondu 500" ends as SERVER_BAD_CONTENT; state
// 3 gives USER_CANCELED with an empty reason. The mime type follows the file extension in any
// letter case, with application/octet-stream when there is none.
TEST(DownloadRules, AnItemAsTheApiShowsIt) {
  using namespace std::chrono;
  // The 123 ms check that the fraction survives into startTime. The end is left empty, so endTime
  // must be absent from each row, the finished one included.
  DownloadTimes times{system_clock::time_point(milliseconds(1'767'000'000'123)), std::nullopt};
  struct Case {
    DownloadEntry entry;
    const char* state;
    const char* error;  // nullptr: none
    const char* mime;
  } cases[] = {
      {{1, "http://h/f.zip", "/d/f.zip", 0, "", 10, 100, true}, "in_progress", nullptr, "application/zip"},
      {{2, "http://h/f.PNG", "/d/f.PNG", 1, "", 5, 5, true}, "complete", nullptr, "image/png"},
      {{3, "http://h/f", "/d/f", 2, std::string(kReasonConnectionLost), 0, 0, false}, "interrupted",
       "NETWORK_FAILED", "application/octet-stream"},
      {{4, "http://h/f.txt", "/d/f.txt", 2, std::string(kDirectNotFound), 0, 0, false}, "interrupted",
       "SERVER_BAD_CONTENT", "text/plain"},
      {{5, "http://h/f.pdf", "/d/f.pdf", 2, std::string(kReasonDiskFull), 0, 0, false}, "interrupted",
       "FILE_NO_SPACE", "application/pdf"},
      {{6, "http://h/f.pdf", "/d/f.pdf", 2, "le site a répondu 500", 0, 0, false}, "interrupted",
       "SERVER_BAD_CONTENT", "application/pdf"},
      {{7, "http://h/f.js", "/d/f.js", 3, "", 0, 0, false}, "interrupted", "USER_CANCELED", "text/javascript"},
  };
  // The row is taken by value because by_extension is set on it before the call.
  for (Case c : cases) {
    c.entry.by_extension = "abc";
    Json j = download_object(c.entry, times);
    EXPECT_EQ(j["id"], c.entry.id);
    EXPECT_EQ(j["state"], c.state) << c.entry.id;
    EXPECT_EQ(j["mime"], c.mime) << c.entry.id;
    EXPECT_EQ(j["danger"], "safe");
    EXPECT_EQ(j["filename"], c.entry.path);
    EXPECT_EQ(j["startTime"], "2025-12-29T09:20:00.123Z");
    EXPECT_EQ(j["byExtensionId"], "abc");
    EXPECT_FALSE(j.contains("endTime"));
    if (c.error) EXPECT_EQ(j["error"], c.error) << c.entry.id;
    else EXPECT_FALSE(j.contains("error")) << c.entry.id;
  }
  // A total of 0 is shown as -1, and fileSize then comes from the 5 bytes received.
  Json done = download_object({2, "u", "/d/f", 1, "", 5, 0, true}, times);
  EXPECT_EQ(done["totalBytes"], -1);  // not told by the site
  EXPECT_EQ(done["fileSize"], 5);
  // 61 seconds carry into the minutes: 09:20:00.123 becomes 09:21:01.123.
  times.end = times.start + seconds(61);
  EXPECT_EQ(download_object({2, "u", "/d/f", 1, "", 5, 5, true}, times)["endTime"], "2025-12-29T09:21:01.123Z");
}

// The items go through download_object, so the searches run on the same shape that extensions get.
// The rows below depend on these numbers: totals 300, 900 and 50, received 300, 10 and 0, one item
// in each of the states 1, 0 and 2, and a missing file for id 3 only.
std::vector<Json> sample() {
  using namespace std::chrono;
  DownloadTimes t{system_clock::time_point(seconds(1000)), std::nullopt};
  std::vector<Json> out;
  out.push_back(download_object({1, "https://a.org/report.pdf", "/d/report.pdf", 1, "", 300, 300, true}, t));
  out.push_back(download_object({2, "https://b.org/cat.png", "/d/cat.png", 0, "", 10, 900, true}, t));
  out.push_back(download_object({3, "https://a.org/Song.ogg", "/d/Song.ogg", 2, std::string(kReasonConnectionLost), 0,
                                 50, false}, t));
  return out;
}

// A refused search also gives an empty list here, so callers must assert success first or a
// refusal would look like "no match".
std::vector<unsigned> ids_of(const Result<std::vector<Json>>& r) {
  std::vector<unsigned> ids;
  if (r)
    for (const Json& j : *r) ids.push_back(j["id"].get<unsigned>());
  return ids;
}

// A null query acts like an empty one and keeps the order of the sample. Terms in "query" must all
// match, and a leading "-" excludes: "a.org" finds 1 and 3, then "-song" drops 3. In orderBy a "-"
// means descending, so "-totalBytes" sorts 900, 300, 50 into 2, 1, 3. The limit cuts after
// sorting: "-id" with limit 2 leaves 3, 2.
TEST(DownloadRules, SearchPicksAndOrders) {
  struct Case {
    const char* query;
    std::vector<unsigned> ids;
  } cases[] = {
      {"{}", {1, 2, 3}},
      {"null", {1, 2, 3}},
      {R"({"id":2})", {2}},
      {R"({"state":"complete"})", {1}},
      {R"({"state":"interrupted","error":"NETWORK_FAILED"})", {3}},
      {R"({"url":"https://b.org/cat.png"})", {2}},
      {R"({"filename":"/d/report.pdf"})", {1}},
      {R"({"exists":false})", {3}},
      {R"({"mime":"image/png"})", {2}},
      {R"({"query":["a.org"]})", {1, 3}},
      {R"({"query":["a.org","-song"]})", {1}},  // terms match in any letter case
      {R"({"query":["SONG"]})", {3}},
      {R"({"totalBytesGreater":100})", {1, 2}},
      {R"({"totalBytesLess":100})", {3}},
      {R"({"orderBy":["-id"]})", {3, 2, 1}},
      {R"({"orderBy":["-totalBytes"]})", {2, 1, 3}},
      {R"({"orderBy":"bytesReceived"})", {3, 2, 1}},
      {R"({"orderBy":["-id"],"limit":2})", {3, 2}},
      {R"({"limit":0})", {1, 2, 3}},  // no limit
      {R"({"danger":"safe","paused":false})", {1, 2, 3}},
  };
  for (const Case& c : cases) {
    auto got = search_downloads(sample(), Json::parse(c.query));
    ASSERT_TRUE(got) << c.query << ": " << got.error();
    EXPECT_EQ(ids_of(got), c.ids) << c.query;
  }
}

// A filter that can't be honoured is an error and is not skipped, since skipping it would return
// more items than were asked for. A lone "-" in orderBy leaves no field name and is refused like
// an unknown one.
TEST(DownloadRules, SearchRefusesWhatItCannotAnswer) {
  struct Case {
    const char* query;
    const char* error;
  } cases[] = {
      {R"({"limit":-1})", "Invalid query limit"},
      {R"({"limit":"5"})", "Invalid query limit"},
      {R"({"state":"paused"})", "Invalid state"},
      {R"({"orderBy":["size"]})", "Invalid orderBy field"},
      {R"({"orderBy":["-"]})", "Invalid orderBy field"},
      {R"({"orderBy":5})", "Invalid orderBy field"},
      {R"({"urlRegex":"(a+)+$"})", "urlRegex is not supported."},
      {R"({"filenameRegex":".*"})", "filenameRegex is not supported."},
      {R"({"startedAfter":"2020-01-01T00:00:00Z"})", "startedAfter is not supported."},
  };
  for (const Case& c : cases) {
    auto got = search_downloads(sample(), Json::parse(c.query));
    ASSERT_FALSE(got) << c.query;
    EXPECT_EQ(got.error(), c.error) << c.query;
  }
}

// A new download may start while the extension's running ones plus those waiting stay below 20. So
// 15 running and 4 waiting make 19 and pass, while 5 waiting make 20 and are refused. Twenty
// waiting refuse on their own.
TEST(DownloadRules, OneExtensionHasAtMostTwentyDownloadsRunning) {
  using namespace std::chrono;
  auto items = [](std::size_t mine_running, std::size_t mine_done, std::size_t others_running) {
    std::vector<Json> out;
    // The counter is shared by the calls to add through the reference capture, so ids stay unique
    // across the groups.
    unsigned id = 1;
    auto add = [&](int state, const char* by, std::size_t n) {
      for (std::size_t i = 0; i < n; ++i)
        out.push_back(download_object({id++, "https://a/f", "/d/f", state, "", 0, 0, true, by},
                                      {system_clock::time_point(seconds(1)), std::nullopt}));
    };
    add(0, "me", mine_running);
    add(1, "me", mine_done);
    // The count is used twice, for another extension and for the person, so a row with 30 others
    // holds 60 running downloads that must not count against "me".
    add(0, "other", others_running);
    add(0, "", others_running);  // the person's own
    return out;
  };
  struct Case {
    std::size_t running, done, others, waiting;
    bool may;
  } cases[] = {
      {0, 0, 0, 0, true},   {19, 0, 0, 0, true},  {20, 0, 0, 0, false}, {19, 50, 30, 0, true},
      {15, 0, 0, 4, true},  {15, 0, 0, 5, false}, {0, 0, 0, 20, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(may_start_download(items(c.running, c.done, c.others), "me", c.waiting), c.may)
        << c.running << " running, " << c.waiting << " waiting";
}

// The delta compares two objects of the same download and is empty when nothing worth telling has
// changed. A changed field carries previous and current; a field that the older object lacked
// carries current alone.
TEST(DownloadRules, OnChangedTellsWhatChangedInChromesForm) {
  using namespace std::chrono;
  DownloadTimes t{system_clock::time_point(seconds(1000)), std::nullopt};
  Json running = download_object({4, "https://a/f.txt", "/d/f.txt", 0, "", 10, 20, true}, t);
  Json more = download_object({4, "https://a/f.txt", "/d/f.txt", 0, "", 15, 20, true}, t);
  EXPECT_FALSE(download_delta(running, more));  // bytes alone are not told
  // The end is set after the running object was built, so only the later objects have an endTime.
  // 1000 s plus 2 s is 1002 s, shown below as 00:16:42.
  t.end = t.start + seconds(2);
  Json done = download_object({4, "https://a/f.txt", "/d/f (1).txt", 1, "", 20, 20, true}, t);
  auto delta = download_delta(running, done);
  ASSERT_TRUE(delta);
  EXPECT_EQ((*delta)["id"], 4);
  EXPECT_EQ((*delta)["state"], Json::parse(R"({"previous":"in_progress","current":"complete"})"));
  EXPECT_EQ((*delta)["filename"], Json::parse(R"({"previous":"/d/f.txt","current":"/d/f (1).txt"})"));
  EXPECT_EQ((*delta)["endTime"], Json::parse(R"({"current":"1970-01-01T00:16:42.000Z"})"));
  // The bytes went from 10 to 20 and are still left out, even though a delta is sent for other
  // reasons; the url is left out because it is the same.
  EXPECT_FALSE(delta->contains("bytesReceived"));
  EXPECT_FALSE(delta->contains("url"));
  // This one fails with the file gone, so exists flips to false. The running object had no error,
  // hence no previous value for it below.
  Json failed = download_object({4, "https://a/f.txt", "/d/f.txt", 2, std::string(kReasonDiskFull), 10, 20, false}, t);
  auto lost = download_delta(running, failed);
  ASSERT_TRUE(lost);
  EXPECT_EQ((*lost)["error"], Json::parse(R"({"current":"FILE_NO_SPACE"})"));
  EXPECT_EQ((*lost)["exists"], Json::parse(R"({"previous":true,"current":false})"));
}

}  // namespace
}  // namespace vesk
