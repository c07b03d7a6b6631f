#pragma once

#include <QString>

namespace quellora {

// What the school keeps for one account in its settings: a personal AI key and its choices.
// Each is filed under the account's id, so it follows a rename of the login and never passes
// to the next person given the old name.
enum class AccountSetting { AiProvider, AiKey, AiModel, AiPrefersPersonal };

// The settings key of that setting for the account of this id.
QString accountSettingKey(AccountSetting setting, int accountId);

} // namespace quellora
