#include "counter/counter_settings.h"

namespace counter {

namespace {
constexpr const char* kSection = "Counter";
}

CCounterSettings CCounterSettings::Load(const settings::CProfile& profile) {
    CCounterSettings result;
    result.gateIndex = static_cast<std::uint8_t>(profile.GetInt(kSection, "Devider", 0));
    result.inputIndex = static_cast<std::uint8_t>(profile.GetInt(kSection, "Input", 0));
    result.counterType = static_cast<std::uint8_t>(profile.GetInt(kSection, "Type", 0));
    return result;
}

std::error_code CCounterSettings::Save(const settings::CProfile& profile) const {
    if (std::error_code error = profile.WriteInt(kSection, "Devider", gateIndex)) return error;
    if (std::error_code error = profile.WriteInt(kSection, "Input", inputIndex)) return error;
    return profile.WriteInt(kSection, "Type", counterType);
}

}  // namespace counter
