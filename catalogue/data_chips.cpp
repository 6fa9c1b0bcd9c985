/*
 * Holds one catalogue in memory and moves it between streams or byte strings and its lists.
 * Loading empties the old content first and hands all bytes to the parser; storing builds the
 * complete file before the stream is touched. The chip queries share one bounds-checked lookup
 * that yields null for a bad index, which each turns into its neutral value.
 */
#include "catalogue/data_chips.h"

#include "catalogue/catalogue_format.h"

#include <istream>
#include <ostream>

namespace catalogue {

namespace {

constexpr std::string_view NO_CHIP_NAME = "Error chip";

template <typename Item>
[[nodiscard]] bool IsValidIndex(const std::vector<Item>& items, int index) {
    return index >= 0 && static_cast<std::size_t>(index) < items.size();
}

}  // namespace

CatalogueResult CDataChips::Load(std::istream& in) {
    Clear();
    std::string file;
    char chunk[65536];
    // The last read usually comes up short and sets the fail state, yet its bytes count: 70000
    // bytes arrive as 65536 and then 4464. Testing only the stream would drop that remainder.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        file.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) return CatalogueResult::Failure("the catalogue could not be read", file.size());
    return Load(file);
}

CatalogueResult CDataChips::Load(std::string_view file) {
    // The parser leaves its target alone on failure, so clearing beforehand is what makes a failed
    // load end up empty.
    Clear();
    return ParseCatalogue(file, m_content);
}

CatalogueResult CDataChips::Store(std::ostream& out) const {
    std::string file;
    CatalogueResult result = Store(file);
    if (!result) return result;
    // Flushing here brings errors of buffered output into the result, rather than after success
    // was reported.
    if (!out.write(file.data(), static_cast<std::streamsize>(file.size())) || !out.flush()) {
        return CatalogueResult::Failure("the catalogue could not be written");
    }
    return result;
}

CatalogueResult CDataChips::Store(std::string& file) const { return SerializeCatalogue(m_content, file); }

int CDataChips::GetCount() const { return static_cast<int>(m_content.chips.size()); }

const ChipData* CDataChips::ChipAt(int index) const {
    return IsValidIndex(m_content.chips, index) ? &m_content.chips[static_cast<std::size_t>(index)] : nullptr;
}

std::string CDataChips::GetName(int index) const {
    const ChipData* chip = ChipAt(index);
    return chip ? chip->name : std::string(NO_CHIP_NAME);
}

unsigned CDataChips::GetLength(int index) const {
    const ChipData* chip = ChipAt(index);
    return chip ? chip->params.length() : 0;
}

std::uint8_t CDataChips::GetTypeCode(int index) const {
    const ChipData* chip = ChipAt(index);
    return chip ? chip->params.typeCode() : 0;
}

const ChipParams* CDataChips::GetParams(int index, std::string& name) const {
    const ChipData* chip = ChipAt(index);
    if (!chip) return nullptr;
    name = chip->name;
    return &chip->params;
}

unsigned CDataChips::GetParamByte(int index, int position) const {
    const ChipData* chip = ChipAt(index);
    if (!chip || position < 0 || static_cast<std::size_t>(position) >= CHIP_PARAMS_SIZE) return 0;
    // Stored bytes 0x00 and 0x08 at positions 1 and 2 give 2048 for either position, which is why
    // the return type is wider than a byte.
    if (position == PARAM_LENGTH_LOW || position == PARAM_LENGTH_HIGH) return chip->params.length();
    return chip->params.bytes[static_cast<std::size_t>(position)];
}

int CDataChips::FindChip(std::string_view name) const {
    for (std::size_t index = 0; index < m_content.chips.size(); ++index) {
        if (m_content.chips[index].name == name) return static_cast<int>(index);
    }
    return GetCount();
}

void CDataChips::AddEmpty() { m_content.chips.push_back(ChipData{}); }

bool CDataChips::SetChip(int index, std::string name, const ChipParams& params) {
    if (!IsValidIndex(m_content.chips, index)) return false;
    m_content.chips[static_cast<std::size_t>(index)] = ChipData{std::move(name), params};
    return true;
}

bool CDataChips::RemoveChip(int index) {
    if (!IsValidIndex(m_content.chips, index)) return false;
    // Chips behind the removed one move down by one, so indexes held for them must be adjusted.
    m_content.chips.erase(m_content.chips.begin() + index);
    return true;
}

int CDataChips::GetTypeCount() const { return static_cast<int>(m_content.typeNames.size()); }

std::string CDataChips::GetTypeName(int index) const {
    return IsValidIndex(m_content.typeNames, index) ? m_content.typeNames[static_cast<std::size_t>(index)] : std::string();
}

bool CDataChips::SetTypeName(int index, std::string name) {
    if (!IsValidIndex(m_content.typeNames, index)) return false;
    m_content.typeNames[static_cast<std::size_t>(index)] = std::move(name);
    return true;
}

void CDataChips::AddTypeName(std::string name) { m_content.typeNames.push_back(std::move(name)); }

void CDataChips::Clear() {
    m_content.typeNames.clear();
    m_content.chips.clear();
    // A tail left here would be written after the chips of a catalogue that never had it.
    m_content.tail.clear();
}

}  // namespace catalogue
