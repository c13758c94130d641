#pragma once
// The password vault: the vault.* and login.* commands, the key derivation's
// result, automatic lock and clipboard clearing, the vault in the snapshots.
#include "main/app/feature.h"

namespace vesk {

const Feature& vault_feature();

}  // namespace vesk
