#include "counter/counter_settings.h"

#include <string>

namespace counter {

namespace {
constexpr const char* kSection = "Counter";
}

CCounterSettings CCounterSettings::Load(const settings::CProfile& profile) {
    const settings::CProfileValues values = profile.Read();
    CCounterSettings result;
    result.gateIndex = static_cast<std::uint8_t>(values.GetInt(kSection, "Devider", 0));
    result.inputIndex = static_cast<std::uint8_t>(values.GetInt(kSection, "Input", 0));
    result.counterType = static_cast<std::uint8_t>(values.GetInt(kSection, "Type", 0));
    return result;
}

std::error_code CCounterSettings::Save(const settings::CProfile& profile) const {
    const settings::ProfileValue values[] = {
        {kSection, "Devider", std::to_string(gateIndex)},
        {kSection, "Input", std::to_string(inputIndex)},
        {kSection, "Type", std::to_string(counterType)},
    };
    return profile.WriteValues(values);
}

}  // namespace counter
