#include "counter/counter_settings.h"

#include "protocol/command_bytes.h"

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
    // A hand-edited choice that names no gate or input is taken as the key's default, here and only here:
    // read as it stands, the instrument would be set up one way (an unknown input goes out as 1:1) while
    // the digits, the statistics and the log read the count another (as 10:1).
    if (result.gateIndex >= protocol::COUNTER_GATES.size()) result.gateIndex = 0;
    if (!protocol::IsDividedInput(result.inputIndex)) result.inputIndex = 0;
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
