/*
 * Carries the store workers' results to the UI thread as text and turns them back into values.
 * Each writer has a matching reader: store_results_event with store_hits_of, update_result_event
 * with update_outcome_of, so the JSON member names must change on both sides together. Failures
 * skip the JSON and travel as the event's error text.
 */
#include "extensions/store_events.h"

#include "extensions/manifest.h"
#include "util/json.h"

namespace vesk {

StoreResults store_results_event(std::string query, const Result<std::vector<StoreHit>>& result) {
  if (!result) return StoreResults{std::move(query), fail(result.error())};
  Json list = Json::array();
  for (const StoreHit& hit : *result) list.push_back({{"id", hit.id}, {"name", hit.name}, {"icon", hit.icon}});
  // The replace handler substitutes malformed UTF-8 taken from the page; the default one would
  // throw in the middle of a worker's job.
  return StoreResults{std::move(query), list.dump(-1, ' ', false, Json::error_handler_t::replace)};
}

Result<std::vector<StoreHit>> store_hits_of(const StoreResults& event) {
  if (!event.result) return fail(event.result.error());
  auto list = parse_json(*event.result);
  if (!list || !list->is_array()) return fail("aucun résultat");
  std::vector<StoreHit> hits;
  for (const Json& item : *list) {
    // Items that are not objects are skipped, while a missing member only leaves its field empty.
    if (!item.is_object()) continue;
    StoreHit hit;
    hit.id = text_member(item, "id").value_or("");
    hit.name = text_member(item, "name").value_or("");
    hit.icon = text_member(item, "icon").value_or("");
    hits.push_back(std::move(hit));
  }
  return hits;
}

ExtUpdateResult update_result_event(const UpdateOutcome& outcome, bool last) {
  if (outcome.kind == UpdateOutcome::Kind::Failed) return ExtUpdateResult{outcome.id, fail(outcome.text), last};
  Json body = {{"id", outcome.id}};
  // A null version stands for "no update": update_outcome_of then finds no text and keeps the
  // default kind.
  body["version"] = outcome.kind == UpdateOutcome::Kind::Staged ? Json(outcome.text) : Json(nullptr);
  return ExtUpdateResult{outcome.id, body.dump(-1, ' ', false, Json::error_handler_t::replace), last};
}

UpdateOutcome update_outcome_of(const ExtUpdateResult& event) {
  if (!event.result) return {event.id, UpdateOutcome::Kind::Failed, event.result.error()};
  auto body = parse_json(*event.result);
  if (!body || !body->is_object()) return {event.id, UpdateOutcome::Kind::Failed, "réponse illisible"};
  UpdateOutcome out;
  out.id = event.id;
  if (auto version = text_member(*body, "version")) {
    out.kind = UpdateOutcome::Kind::Staged;
    out.text = *version;
  }
  return out;
}

}  // namespace vesk
