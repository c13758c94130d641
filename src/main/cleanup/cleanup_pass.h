#pragma once
// Running clean-up passes against the engine, one at a time: the engine
// lists the names it holds site data under, the plan picks what goes, the
// engine removes it, and only then do the cleared origins leave the record.
#include "main/app/app_state.h"

namespace vesk {

// Starts the pass now, or merges it into the one that waits for the
// running pass to end.
void request_cleanup(AppState& s, PassRequest request);

// The engine's answers.
void site_data_listed(AppState& s, SiteDataListed& e);
void cleanup_planned(AppState& s, CleanupPlanned& e);
void site_data_cleared(AppState& s, SiteDataCleared& e);

// A pass runs or waits.
bool cleanup_running(const AppState& s);

// Writes "a-nettoyer.json" now when the record changed.
void save_cleanup_record(AppState& s);

}  // namespace vesk
