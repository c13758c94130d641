/*
 * Runs the headless backend on a clock that moves only through advance(), with no real window,
 * engine or waiting. The platform's create calls hand ownership to the caller and keep a raw
 * pointer, so a test can reach the object the core is using. Site data questions are queued as
 * closures and answered either at once or when the test asks.
 */
#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <utility>

#include "platform/posix/unix_socket_channel.h"

namespace vesk::fake {

int FakeLoop::run(std::function<void(LoopEvent)> handler) {
  handler_ = std::move(handler);
  if (!while_running) return 0;
  // Emptied before the call, so a run() made from inside it returns 0 at once instead of
  // recursing.
  auto drive = std::exchange(while_running, nullptr);
  drive();
  return exit_code.value_or(0);
}

void FakeLoop::exit(int code) {
  exit_code = code;
  waker_->ended = true;
}

void FakeLoop::advance(Millis by) {
  if (waker_->pending) deliver(LoopEvent::Wake);
  now_ += by;
  if (wakeup && *wakeup <= now_) {
    // Cleared before delivery so that a wake-up time the handler sets survives. One advance fires
    // at most one Timer: with a wake-up due in 50 ms, advancing 200 ms delivers it once, and now()
    // already reads the full 200 ms later.
    wakeup.reset();
    deliver(LoopEvent::Timer);
  }
}

FakeView::~FakeView() {
  // Reads the context through a raw pointer, so the context must outlive its views.
  if (owner) std::erase(owner->views, this);
}

Result<std::unique_ptr<View>> FakeWebContext::create_view(ViewSpec options) {
  if (fail_next) {
    std::string e = *fail_next;
    // One failure only; the following create_view succeeds again.
    fail_next.reset();
    return fail(e);
  }
  auto v = std::make_unique<FakeView>(std::move(options));
  v->owner = this;
  views.push_back(v.get());
  return v;
}

std::optional<std::string> FakeSystem::env(const std::string& name) const {
  auto it = vars.find(name);
  if (it == vars.end()) return std::nullopt;
  return it->second;
}

Result<std::unique_ptr<Window>> FakePlatform::create_window(const WindowSpec& options) {
  if (window_error) return fail(*window_error);
  auto w = std::make_unique<FakeWindow>(options);
  window = w.get();
  return w;
}

Result<std::unique_ptr<WebContext>> FakePlatform::create_web_context(
    const std::filesystem::path& dir, SchemeHandler serve) {
  if (web_error) return fail(*web_error);
  web_dir = dir;
  auto c = std::make_unique<FakeWebContext>();
  c->serve = std::move(serve);
  web = c.get();
  if (on_web_context) on_web_context(*c);
  return c;
}

std::unique_ptr<InstanceChannel> FakePlatform::instance_channel(const std::string& name,
                                                               const std::filesystem::path& data_dir) {
  channel_names.push_back(name);
  return make_lone_channel(data_dir);
}

}  // namespace vesk::fake

namespace vesk::fake {

void FakeWebContext::list_site_data(std::function<void(std::optional<std::vector<std::string>>)> done) {
  ++listings;
  site_asks.push_back([this, done = std::move(done)] {
    if (fail_listing) return done(std::nullopt);
    done(std::vector<std::string>(site_data.begin(), site_data.end()));
  });
  if (!hold_site_data) answer_site_data();
}

void FakeWebContext::remove_site_data(const std::vector<std::string>& names, std::function<void(bool ok)> done) {
  removals.push_back(names);
  // Keeps the index, not a reference: `names` may be gone by the time of the answer, and
  // `removals` may have grown and moved its elements.
  site_asks.push_back([this, i = removals.size() - 1, done = std::move(done)] {
    if (fail_removal) return done(false);
    for (const std::string& n : removals[i]) site_data.erase(n);
    done(true);
  });
  if (!hold_site_data) answer_site_data();
}

std::size_t FakeWebContext::answer_site_data() {
  std::size_t n = 0;
  // An answer may ask again (the next pass): those wait for the next call.
  auto asks = std::move(site_asks);
  site_asks.clear();
  for (auto& ask : asks) ask(), ++n;
  return n;
}

}  // namespace vesk::fake
