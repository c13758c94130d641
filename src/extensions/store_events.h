#pragma once
// The store workers' results as the UserEvents they post, and back.
//
// The events carry text: StoreResults carries the hits as a JSON array of
// {id, name, icon}; ExtUpdateResult carries, on success, a JSON object
// {id, version} where version is null when there was no update (a failed
// check carries its error text). The UI thread reads them back with
// store_hits_of and update_outcome_of, so it never depends on that spelling.
#include <optional>
#include <string>
#include <vector>

#include "extensions/store_search.h"
#include "events/user_event.h"
#include "util/result.h"

namespace vesk {

struct UpdateOutcome {
  enum class Kind { NoUpdate, Staged, Failed };
  std::string id;
  Kind kind = Kind::NoUpdate;
  std::string text;  // the store's version when staged, the error text when failed
  bool operator==(const UpdateOutcome&) const = default;
};

StoreResults store_results_event(std::string query, const Result<std::vector<StoreHit>>& result);
// The hits, or the error text.
Result<std::vector<StoreHit>> store_hits_of(const StoreResults& event);

ExtUpdateResult update_result_event(const UpdateOutcome& outcome, bool last);
UpdateOutcome update_outcome_of(const ExtUpdateResult& event);

}  // namespace vesk
