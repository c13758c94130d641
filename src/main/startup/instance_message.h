#pragma once
// What a second vesk hands to the browser already running on its data
// folder: an address to open (in a private tab when asked), or, from the
// uninstaller, to quit.
#include <string>
#include <string_view>

namespace vesk {

struct InstanceRequest {
  enum class Kind { Open, Quit };
  Kind kind = Kind::Open;
  std::string url;  // "" opens the start page
  bool private_window = false;
};

// A plain opening is the address itself, as every vesk reads it (a running
// copy of an earlier version among them); the rest is a small JSON object.
std::string instance_message(const InstanceRequest& r);

// The request in a text a client sent. An address never begins with "{": a
// text that does and is not one of our objects counts as no address.
InstanceRequest read_instance_message(std::string_view text);

}  // namespace vesk
