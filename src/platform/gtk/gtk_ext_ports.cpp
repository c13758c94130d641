// Ports (runtime.connect, tabs.connect): a channel from the end that opened
// it to every listening end of the same extension: its other pages, or its
// content scripts in one tab. Only that extension's ends post on a channel;
// an end whose page goes away (or whose extension stops) closes, and the
// other side hears onDisconnect.
#include <algorithm>

#include "platform/gtk/gtk_ext_parts.h"

namespace vesk::gtk {

using namespace ext_detail;

namespace {

// Open channels an extension may hold: one that opens ports without end
// is refused past this, the others keep working.
constexpr std::size_t kMaxChannels = 1000;

std::string world_in(const GtkExtensionHost::Attached& a, const std::string& id) {
  return a.page_of.empty() ? world_of(id) : "";
}

// The channel a port call names, when it is one of the caller's extension.
template <class Channels>
auto channel_of(Channels& channels, const GtkExtensionHost::Link& from, const Json& args) {
  // A port that is missing, negative or not a number finds nothing. Another extension's port gives
  // the same end() as an unknown one, so the callers treat both alike.
  Json port = args.is_object() ? args.value("port", Json()) : Json();
  auto it = port.is_number_unsigned() ? channels.find(port.get<std::uint64_t>()) : channels.end();
  return it != channels.end() && it->second->id == from.id ? it : channels.end();
}

}  // namespace

// Resetting committed at the start lets document_for_delivery count the coming document for an
// extension page that is still loading. At the commit the count goes up before ports_gone runs, so
// ends of the earlier documents fall below it and those already numbered for the new document
// stay.
void GtkExtensionHost::on_commit(WebKitWebView*, WebKitLoadEvent event, gpointer attached) {
  auto* a = static_cast<Attached*>(attached);
  if (event == WEBKIT_LOAD_STARTED) a->committed = false;
  if (event != WEBKIT_LOAD_COMMITTED) return;
  a->committed = true;
  ++a->documents;
  if (a->host) a->host->ports_gone(*a, "", a->documents);
}

void GtkExtensionHost::port_connect(Link& from, const Json& args, JSCContext* ctx, WebKitScriptMessageReply* reply_to) {
  const std::string& id = from.id;
  std::optional<unsigned> tab;
  if (args.is_object() && args.contains("tab")) {
    // Only the extension's own pages reach into a tab.
    if (from.attached->page_of.empty() || !args["tab"].is_number_unsigned())
      return webkit_script_message_reply_return_error_message(reply_to, kNoReceiver);
    tab = args["tab"].get<unsigned>();
  }
  std::size_t open = std::count_if(channels_.begin(), channels_.end(), [&](auto& c) { return c.second->id == id; });
  if (open >= kMaxChannels) return webkit_script_message_reply_return_error_message(reply_to, "Too many open ports.");
  std::uint64_t cid = next_channel_++;
  auto c = std::make_unique<Channel>();
  c->id = id;
  // The opener is calling from a document that is already there, so the current count is its
  // number; a taker may still be loading and needs document_for_delivery.
  c->opener = {from.attached, world_in(*from.attached, id), from.attached->documents};
  std::string url = view_uri(from.attached->view);
  Json sender = {{"id", id}, {"url", url}};
  if (from.attached->page_of.empty())
    sender["tab"] = {{"id", from.attached->serial}, {"url", url}}, sender["frameId"] = 0;
  Json name = args.is_object() && args.contains("name") && args["name"].is_string() ? args["name"] : Json("");
  std::string script = receive_script({{"kind", "connect"}, {"port", cid}, {"name", name}, {"sender", sender}});
  // Before the loop, so that a background view this call attaches is among the candidates.
  if (!tab) wake_background(id);
  for (auto& a : attached_) {
    bool target = false;
    if (tab) {
      // A page view counts only when it has a link for this extension, that is, a message handler
      // of its own there.
      if (a->page_of.empty() && a->serial == *tab)
        target = std::any_of(a->links.begin(), a->links.end(), [&](auto& l) { return l->id == id; });
    } else {
      target = a->page_of == id && a.get() != from.attached;
    }
    if (!target) continue;
    // The document the connect event will land in. A page still loading its second document has
    // documents at 1 and gets 2 here; the commit then closes ends below 2, and this one survives.
    unsigned document = a->document_for_delivery();
    if (deliver(*a, world_in(*a, id), script)) c->takers.push_back({a.get(), world_in(*a, id), document});
  }
  // The channel is not stored yet, so returning here frees it; its number is simply skipped.
  if (c->takers.empty()) return webkit_script_message_reply_return_error_message(reply_to, kNoReceiver);
  channels_[cid] = std::move(c);
  reply(reply_to, ctx, Json{{"port", cid}});
}

void GtkExtensionHost::port_post(Link& from, const Json& args) {
  auto it = channel_of(channels_, from, args);
  if (it == channels_.end()) return;
  Channel& c = *it->second;
  // The document is left at 0 because same_place compares only the view and the world.
  Channel::End me{from.attached, world_in(*from.attached, from.id)};
  std::string script = receive_script({{"kind", "portmsg"}, {"port", it->first},
                                       {"message", args.value("message", Json())}});
  auto here = [&](const Channel::End& e) { return e.same_place(me); };
  // The opener's message goes to every taker, a taker's to the opener alone: takers do not hear
  // each other. A caller that is neither end is ignored.
  if (here(c.opener)) {
    for (const Channel::End& t : c.takers) deliver(*t.at, t.world, script);
  } else if (std::any_of(c.takers.begin(), c.takers.end(), here)) {
    deliver(*c.opener.at, c.opener.world, script);
  }
}

void GtkExtensionHost::port_disconnect(Link& from, const Json& args) {
  auto it = channel_of(channels_, from, args);
  if (it == channels_.end()) return;
  Channel& c = *it->second;
  Channel::End me{from.attached, world_in(*from.attached, from.id)};
  // Made before any erase, since it reads the port number through the iterator.
  std::string closed = receive_script({{"kind", "portclose"}, {"port", it->first}});
  auto here = [&](const Channel::End& e) { return e.same_place(me); };
  // The opener leaving ends the channel for all takers. A taker leaving ends it only when it was
  // the last: with two takers, the first to go is removed without a word to the opener, and the
  // second closes the port.
  if (here(c.opener)) {
    for (const Channel::End& t : c.takers) deliver(*t.at, t.world, closed);
    channels_.erase(it);
    return;
  }
  auto taker = std::find_if(c.takers.begin(), c.takers.end(), here);
  if (taker == c.takers.end()) return;
  c.takers.erase(taker);
  if (c.takers.empty()) {
    deliver(*c.opener.at, c.opener.world, closed);
    channels_.erase(it);
  }
}

// Closes the ends in this view whose document number is below before, for one extension or, with
// an empty id, for all of them.
void GtkExtensionHost::ports_gone(const Attached& a, const std::string& id, unsigned before) {
  for (auto it = channels_.begin(); it != channels_.end();) {
    Channel& c = *it->second;
    if (!id.empty() && c.id != id) {
      ++it;
      continue;
    }
    std::string closed = receive_script({{"kind", "portclose"}, {"port", it->first}});
    auto gone = [&](const Channel::End& e) { return e.at == &a && e.document < before; };
    bool opener_gone = gone(c.opener);
    // Takers that went with the view are removed first, so the close message below reaches only
    // those still there.
    std::erase_if(c.takers, gone);
    if (opener_gone) {
      for (const Channel::End& t : c.takers) deliver(*t.at, t.world, closed);
      // Erasing gives the next iterator, so only the branches that keep the channel step forward
      // themselves.
      it = channels_.erase(it);
    } else if (c.takers.empty()) {
      deliver(*c.opener.at, c.opener.world, closed);
      it = channels_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace vesk::gtk
