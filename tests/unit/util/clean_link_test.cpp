#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "util/clean_link.h"
#include "util/files.h"

namespace vesk {
namespace {

TEST(CleanLink, RemovesTrackersAndKeepsEverythingElse) {
  struct Case { const char* in; const char* want; };
  const Case cases[] = {
      // Nothing to remove: the address in its serialised form.
      {"https://example.com/a?b=1#c", "https://example.com/a?b=1#c"},
      {"https://Example.com", "https://example.com/"},
      // Only trackers: the query goes with its "?".
      {"https://example.com/p?utm_source=x&utm_medium=y", "https://example.com/p"},
      {"https://example.com/p?utm_source=x&id=7&fbclid=abc", "https://example.com/p?id=7"},
      {"https://example.com/p?", "https://example.com/p"},
      // Names are compared lower-cased and percent-decoded; values never.
      {"https://example.com/?UTM_Source=x&Gclid=1&%75tm_campaign=z&a=utm_x", "https://example.com/?a=utm_x"},
      {"https://example.com/?utm+x=1&u%74m_y=2", "https://example.com/?utm+x=1"},
      // Every row of the table, and near misses that stay.
      {"https://e.com/?spm=1&scm=1&psc=1&igsh=1&xtor=1&gclid=1&dclid=1&yclid=1&_hsmi=1&s_cid=1&k=1",
       "https://e.com/?k=1"},
      {"https://e.com/?fbclid=1&gbraid=1&wbraid=1&twclid=1&ttclid=1&igshid=1&mc_cid=1&mc_eid=1&_hsenc=1&k=1",
       "https://e.com/?k=1"},
      {"https://e.com/?msclkid=1&mkt_tok=1&ref_src=1&ref_url=1&vero_id=1&wickedid=1&li_fat_id=1&k=1",
       "https://e.com/?k=1"},
      {"https://e.com/?_encoding=1&oly_enc_id=1&rb_clickid=1&oly_anon_id=1&pd_rd_w=1&pf_rd_p=1&k=1",
       "https://e.com/?k=1"},
      {"https://e.com/?spmx=1&gclidx=1&xgclid=1&utm=1&ref=1&pd_rd=1",
       "https://e.com/?spmx=1&gclidx=1&xgclid=1&utm=1&ref=1&pd_rd=1"},
      // si, pp and feature only on video and music sites.
      {"https://www.youtube.com/watch?v=abc&si=xyz&t=42", "https://www.youtube.com/watch?v=abc&t=42"},
      {"https://m.youtube.com/watch?v=abc&feature=share&pp=1", "https://m.youtube.com/watch?v=abc"},
      {"https://youtu.be/abc?si=xyz", "https://youtu.be/abc"},
      {"https://open.spotify.com/track/1?si=xyz", "https://open.spotify.com/track/1"},
      {"https://example.com/watch?v=abc&si=xyz&t=42", "https://example.com/watch?v=abc&si=xyz&t=42"},
      {"https://notyoutube.com/?si=1", "https://notyoutube.com/?si=1"},
      {"https://youtu.be.evil.com/?si=1", "https://youtu.be.evil.com/?si=1"},
      // Kept parameters keep their bytes: a legacy-encoded value is not
      // turned into U+FFFD, escapes keep their case, "/" stays "/".
      {"https://example.com/?q=caf%E9&utm_source=x", "https://example.com/?q=caf%E9"},
      {"https://example.com/?q=%e9%2f/~&utm_source=x", "https://example.com/?q=%e9%2f/~"},
      {"https://example.com/?q=%C3%A9t%C3%A9", "https://example.com/?q=%C3%A9t%C3%A9"},
      // A space is written "+"; a bare name gets "="; empty parts vanish.
      {"https://example.com/?q=a b&utm_source=x", "https://example.com/?q=a+b"},
      {"https://example.com/?q=a%20b+c", "https://example.com/?q=a+b+c"},
      {"https://example.com/?flag&&x=1&", "https://example.com/?flag=&x=1"},
      {"https://example.com/?=v", "https://example.com/?=v"},
      // Fragments starting with utm_ or xtor go; others stay.
      {"https://example.com/p#utm_source=x", "https://example.com/p"},
      {"https://example.com/p#xtor=RSS-1", "https://example.com/p"},
      {"https://example.com/p#section-2", "https://example.com/p#section-2"},
      {"https://example.com/p?utm_a=1#top", "https://example.com/p#top"},
      // Shop product pages: the short canonical form.
      {"https://www.amazon.fr/Some-Product-Name/dp/B0ABCDE123/ref=sr_1_1?keywords=x&utm_source=y#r",
       "https://www.amazon.fr/dp/B0ABCDE123"},
      {"https://amazon.co.uk/gp/product/0123456789?psc=1", "https://amazon.co.uk/dp/0123456789"},
      {"https://smile.amazon.com/dp/B0ABCDE123", "https://smile.amazon.com/dp/B0ABCDE123"},
      {"https://www.amazon.de/dp/B0ABCDE12?psc=1&th=1", "https://www.amazon.de/dp/B0ABCDE12?th=1"},
      {"https://www.amazon.de/dp/B0ABCDE1234/x", "https://www.amazon.de/dp/B0ABCDE1234/x"},
      {"https://www.amazon.de/dp/short/gp/product/B0ABCDE123", "https://www.amazon.de/dp/B0ABCDE123"},
      {"https://amazon/dp/B0ABCDE123?utm_a=1", "https://amazon/dp/B0ABCDE123"},
      {"https://example.com/dp/B0ABCDE123?k=1", "https://example.com/dp/B0ABCDE123?k=1"},
      // Not an address: copied as it is.
      {"not a link", "not a link"},
      {"", ""},
      {"https://exa mple.com/?utm_source=x", "https://exa mple.com/?utm_source=x"},
      // Other schemes are cleaned too.
      {"mailto:a@example.com?subject=Hi&utm_source=x", "mailto:a@example.com?subject=Hi"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_link(c.in), c.want) << c.in;
}

TEST(CleanLink, CleaningTwiceChangesNothing) {
  const char* links[] = {
      "https://www.youtube.com/watch?v=abc&si=xyz&t=42#utm_x",
      "https://example.com/?q=a b&flag&utm_source=x",
      "https://www.amazon.fr/x/dp/B0ABCDE123/",
      "https://example.com/?q=caf%E9",
      // An opaque path whose query or fragment goes loses its trailing spaces
      // on the first cleaning, not the second.
      "mailto:a ?",
      "mailto:a  ?utm_source=x",
      "sms:1 #utm_x",
  };
  for (const char* l : links) {
    std::string once = clean_link(l);
    EXPECT_EQ(clean_link(once), once) << l;
  }
}

// Every input the link fuzzer keeps, the ones that once broke this included:
// a second cleaning changes nothing.
TEST(CleanLink, CleaningTwiceChangesNothingOverTheFuzzCorpus) {
  namespace fs = std::filesystem;
  const fs::path corpus = fs::path(VESK_FUZZ_CORPUS) / "clean_link";
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    std::optional<std::string> text = read_file(entry.path());
    ASSERT_TRUE(text) << entry.path();
    std::string once = clean_link(*text);
    EXPECT_EQ(clean_link(once), once) << entry.path().filename() << ": " << *text;
    ++inputs;
  }
  EXPECT_GE(inputs, 10) << "the corpus in " << corpus << " is missing";
}

}  // namespace
}  // namespace vesk
