#pragma once
// Site keys: the registrable domain of a host under the public suffix list,
// lower case. The vault, login offers, kept sites, extension site lists and
// the data cleanup all compare sites in this one form.
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// The public suffix plus the one label before it ("shop.example.co.uk" gives
// "example.co.uk"); none when the name is itself a public suffix, has an
// empty label, or is empty. Upper case is lowered first.
std::optional<std::string> registrable_domain(std::string_view host);

// The site key of a host. An IP address is its own key; a name that is a
// public suffix or has no recognised suffix is its own key too. Non-ASCII
// names are keyed in their ASCII (punycode) form, the form URL hosts have,
// so a typed "bücher.de" and an address on it give the same key.
std::string site_of(std::string_view host);

// The site key of an http(s) address or of a bare host name the user typed
// ("mail.example.com", "example.com:8080/x"); none for anything else.
std::optional<std::string> site_from_text(std::string_view text);

}  // namespace vesk
