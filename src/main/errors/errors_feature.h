#pragma once
// What a tab shows when its page could not be loaded (our own pages, in the
// interface language and the look), the way past a certificate fault, and
// the canvas colour of each committed page.
#include "main/app/feature.h"

namespace vesk {

const Feature& errors_feature();

// "cert.continue" and "cert.back" from the certificate page of a tab.
void handle_error_page_message(AppState& s, Tab& tab, const IpcMessage& m);

}  // namespace vesk
