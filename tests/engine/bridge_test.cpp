// The content-page bridge inside a real WebKit page.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "engine_fixture.h"
#include "main/pages/scripts.h"

namespace vesk {
namespace {

using testing::spin_until;

// Each test opens a page whose posted messages land in the test's own inbox, then runs scripts in
// it and looks at what arrived.
class Bridge : public testing::EngineTest {
 protected:
  // A page with the bridge, once its document has loaded.
  View* page(std::vector<std::string>& inbox, ViewHandlers h = {}) {
    // Holds the inbox by reference, so the vector must outlive the messages of this view. An
    // on_message already in h is replaced.
    h.on_message = [&inbox](std::string m) { inbox.push_back(std::move(m)); };
    View* v = make_view(ViewKind::Content, std::move(h), bridge_script());
    // The page posts 'loaded' itself, which shows that ipc works before the test goes on.
    v->load_html("<!doctype html><title>p</title><body><script>ipc.postMessage('loaded')</script>",
                 "https://example.org/");
    EXPECT_TRUE(spin_until([&] { return !inbox.empty(); }));
    // Drops 'loaded', so that a test counts only its own messages.
    inbox.clear();
    return v;
  }
  // Runs a script in the page and waits for the message it posts back.
  std::string ask(View* v, std::vector<std::string>& inbox, const std::string& script) {
    inbox.clear();
    v->eval(script);
    spin_until([&] { return !inbox.empty(); });
    // If no message came in time the result is an empty string, which then fails the caller's
    // comparison.
    return inbox.empty() ? "" : inbox.back();
  }
};

TEST_F(Bridge, SendsTheShortcutsOfItsTableAndLeavesTheOthers) {
  std::vector<std::string> inbox;
  View* v = page(inbox);
  struct Case { const char* key; bool ctrl, shift, alt; const char* action; };
  const Case cases[] = {
      {"t", true, false, false, "newtab"},   {"T", true, true, false, "reopentab"},
      {"t", true, false, true, nullptr},     {"F5", true, false, false, nullptr},
      {"F5", true, false, true, "reload"},   {"W", true, true, false, "closetab"},
      {"Tab", true, false, false, "nexttab"}, {"Tab", true, true, false, "prevtab"},
      {"N", true, true, false, "ghosttab"},  {"ArrowLeft", false, false, true, "back"},
      {"d", true, false, false, "fav"},      {"x", true, false, false, nullptr},
  };
  for (const auto& c : cases) {
    // dispatchEvent runs the listeners before it returns, so a message they post at once comes
    // ahead of the prevented= one.
    std::string script = std::string("(function(){var e=new KeyboardEvent('keydown',{key:'") + c.key +
                         "',ctrlKey:" + (c.ctrl ? "true" : "false") + ",shiftKey:" +
                         (c.shift ? "true" : "false") + ",altKey:" + (c.alt ? "true" : "false") +
                         ",bubbles:true,cancelable:true});document.body.dispatchEvent(e);"
                         "ipc.postMessage('prevented='+e.defaultPrevented);})()";
    inbox.clear();
    v->eval(script);
    // The prevented= message is posted in every case, so keys that are no shortcut need not wait
    // for a timeout.
    ASSERT_TRUE(spin_until([&] { return !inbox.empty() && inbox.back().starts_with("prevented="); }))
        << c.key;
    if (c.action) {
      ASSERT_EQ(inbox.size(), 2u) << c.key;
      EXPECT_EQ(parse_json(inbox[0]).value_or(Json())["a"], c.action) << c.key;
      EXPECT_EQ(inbox[1], "prevented=true") << c.key;
    } else {
      // For the other keys nothing else is posted and the event stays uncancelled, so the page can
      // still use it.
      EXPECT_EQ(inbox, std::vector<std::string>{"prevented=false"}) << c.key;
    }
  }
}

TEST_F(Bridge, WindowOpenGoesToTheCoreAndFilesStayInTheTab) {
  std::vector<std::string> inbox, new_windows;
  View* v = page(inbox, {.on_new_window = [&](const std::string& u, Opening) { new_windows.push_back(u); }});
  EXPECT_EQ(ask(v, inbox, "ipc.postMessage(String(window.open('data:text/plain,hello')))"), "null");
  // The predicate never holds, so this uses up its time limit and gives a late on_new_window call
  // the chance to arrive.
  spin_until([] { return false; }, 500);
  EXPECT_TRUE(new_windows.empty());
  // The same view then opens an https address, which shows that the handler is connected and that
  // the empty list above means something.
  v->eval("window.open('https://example.org/other')");
  ASSERT_TRUE(spin_until([&] { return !new_windows.empty(); }));
  EXPECT_EQ(new_windows[0], "https://example.org/other");
}

}  // namespace
}  // namespace vesk
