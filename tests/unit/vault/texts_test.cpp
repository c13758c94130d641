#include <gtest/gtest.h>

#include "settings/i18n/language.h"
#include "vault/vault_texts.h"

namespace vesk {
namespace {

// The vault's errors and toasts are shown through the localisation pack: a
// text that is not one of its keys stays French in every language.
TEST(VaultTexts, EveryTextIsTranslated) {
  using namespace vault_text;
  for (std::string_view t :
       {kNotFound, kDamaged, kOtherMachine, kWrongPassword, kUnreadable, kLocked, kProtectRefused,
        kEncryptFailed, kKdfParams, kKdfMemory, kTooShort, kExists, kOldWrong, kNeedSiteAndPass, kBadSite,
        kChanged, kBound, kDetached, kSavedKept, kSaved, kUserCopied, kPassCopied,
        kNotForSite, kFilled}) {
    for (const char* lang : {"en", "ar", "ja"}) EXPECT_NE(translate_to(lang, t), t) << lang << ": " << t;
  }
}

}  // namespace
}  // namespace vesk
