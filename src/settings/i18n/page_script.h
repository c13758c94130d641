#pragma once
// The localisation script that internal pages carry (the `__I18N__`
// placeholder of the shell, start and installer pages): the part of the pack
// for one language and the code that translates the page as it is built.
#include <string>
#include <string_view>

#include "util/json.h"

namespace vesk {

// The page pack for a language: {lang, rtl, dot, sp} and, when the language
// has a table, d (French → translation, non-empty ones only) and p ([pattern,
// template] pairs with a non-empty template, in pack order).
OrderedJson page_pack(std::string_view code);
struct LocalePack;
OrderedJson page_pack(const LocalePack& pack, std::string_view code);

// The script for a language, ready to sit inside a <script> element: the
// page pack is written as JSON in which "</" never appears.
std::string localisation_script_for(std::string_view code);
// The same for the active language.
std::string localisation_script();

// Puts a pack JSON text into the script template (its "__PACK__" placeholder).
// Split out so that the escaping can be checked with any pack.
std::string build_localisation_script(std::string_view script_template, const OrderedJson& page_pack);

}  // namespace vesk
