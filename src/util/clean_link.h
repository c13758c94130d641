#pragma once
// "Copier le lien propre": the address of a page without tracking
// parameters, and for shop product pages their short canonical form.
#include <string>
#include <string_view>

namespace vesk {

// Never fails: a text that does not parse as an address comes back as is.
// Parameters that stay are written exactly as they were (only "%20" is
// written "+" and a bare name gets its "="), so a value in a legacy
// encoding such as "%E9" keeps its bytes.
std::string clean_link(std::string_view url);

// Whether a query parameter name (already percent-decoded) is a tracker.
// video_site: the host is a video or music site, where "si", "pp" and
// "feature" only track too.
bool is_tracking_parameter(std::string_view decoded_name, bool video_site);

}  // namespace vesk
