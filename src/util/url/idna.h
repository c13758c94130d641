#pragma once
// Host names to their ASCII form: the "domain to ASCII" step of the URL
// rules, UTS #46 non-transitional processing with the hyphen and DNS length
// checks off. ICU's UTS #46 does the work: it is the implementation the web
// engine itself reads hosts with, so a host we accept is one it can open
// (libidn2 follows IDNA2008 and refuses names like "☕.example" that every
// browser opens).
#include <string>
#include <string_view>

#include "util/result.h"

namespace vesk::url {

// domain: UTF-8 (already percent-decoded). Returns the lower-case ASCII form.
Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace vesk::url
