#pragma once
// Addresses as the address field shows them: host names in their own
// script and encoded letters of the path and query decoded, where that
// cannot pass one address off as another. Copying and opening always use
// the exact address; this form is for reading only.
#include <string>
#include <string_view>

namespace vesk::url {

// For http(s) addresses: "xn--" labels of the host shown in Unicode when
// they could not be taken for another name (ICU's checks for mixed scripts
// and invisible marks pass, and the label does not merely look like an
// ASCII one), and percent-encoded UTF-8 letters after the host decoded,
// except invisible and direction-changing characters. Encoded ASCII
// (%20, %2F, %3F…) stays encoded, so the shown address reads the same.
// Anything else is returned unchanged.
std::string readable_url(std::string_view url);

}  // namespace vesk::url
