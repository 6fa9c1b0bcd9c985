/*
 * Keeps the sweep's settings and samples and passes each stored block on to the view: StoreBlock
 * fills the data, then calls the stored callback, while drawing waits for a separate DrawResponse.
 */
#include "session/sweep_model.h"

namespace session {

void CSweepModel::LoadSettings(const settings::CProfile& profile) { m_settings = afm::CSweepSettings::Load(profile); }

std::error_code CSweepModel::SaveSettings(const settings::CProfile& profile) const { return m_settings.Save(profile); }

// `index` is not checked here, so the caller keeps it within the word's bytes.
std::uint8_t CSweepModel::WordByte(SweepWord word, std::size_t index) const {
    return word == SweepWord::Start ? m_settings.startBytes[index] : m_settings.stepBytes[index];
}

void CSweepModel::SetWordByte(SweepWord word, std::size_t index, std::uint8_t value) {
    (word == SweepWord::Start ? m_settings.startBytes[index] : m_settings.stepBytes[index]) = value;
}

void CSweepModel::SetWords(const afm::CSweepSettings& settings) {
    m_settings.startBytes = settings.startBytes;
    m_settings.stepBytes = settings.stepBytes;
}

std::optional<std::string> CSweepModel::SetFromHz(std::uint32_t startHz, std::uint32_t deviationHz) {
    return m_settings.SetFromHz(startHz, deviationHz);
}

void CSweepModel::FillDemoCurve() {
    m_data.FillDemoCurve();
    // The data no longer comes from the instrument, so HasBlock turns false until the next
    // StoreBlock.
    m_bHasBlock = false;
}

std::array<std::uint8_t, protocol::SWEEP_PARAMETER_BYTES> CSweepModel::SweepParameterBytes() const {
    return m_settings.SweepParameterBytes();
}

void CSweepModel::StoreBlock(std::span<const std::uint8_t> samples) {
    // Must precede first<>(), which requires at least that many samples; a wrong length leaves
    // data, flag and view untouched.
    if (samples.size() != protocol::SWEEP_REPLY_BYTES) return;
    m_data.StoreBlock(samples.first<protocol::SWEEP_REPLY_BYTES>());
    // Set before the callback, so a view that asks HasBlock from inside it gets true.
    m_bHasBlock = true;
    if (m_blockStored) m_blockStored();
}

void CSweepModel::DrawResponse() {
    // Calling an empty std::function throws, and without a view m_draw is empty.
    if (m_draw) m_draw();
}

}  // namespace session
