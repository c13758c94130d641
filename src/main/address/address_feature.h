#pragma once
// Address input: what a typed text opens, the search engine, clean links.
#include "main/app/feature.h"

namespace vesk {

const Feature& address_feature();

}  // namespace vesk
