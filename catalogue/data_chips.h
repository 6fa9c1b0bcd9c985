#pragma once

// The chip catalogue shared by `meter` (which lists chips and sends their blocks) and Korvel (which edits
// them): the list of type display names and the list of chips, both in file order, and the bytes that
// followed the last chip, which a store writes back unchanged.

#include "catalogue/catalogue_format.h"
#include "catalogue/catalogue_result.h"
#include "catalogue/chip_data.h"
#include "catalogue/chip_params.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace catalogue {

class CDataChips {
public:
    CDataChips() = default;
    CDataChips(const CDataChips&) = default;
    CDataChips& operator=(const CDataChips&) = default;
    CDataChips(CDataChips&&) = default;
    CDataChips& operator=(CDataChips&&) = default;
    virtual ~CDataChips() = default;

    // Replaces both lists with the stream's content to its end. A stream that cannot be read or whose content
    // is malformed leaves the catalogue empty: half a catalogue would offer a subset of chips as if it were
    // the whole list, and Korvel would then store that subset over the file.
    [[nodiscard]] CatalogueResult Load(std::istream& in);
    [[nodiscard]] CatalogueResult Load(std::string_view file);
    // Writes both lists and the loaded tail; nothing is written when the catalogue cannot be stored.
    [[nodiscard]] CatalogueResult Store(std::ostream& out) const;
    [[nodiscard]] CatalogueResult Store(std::string& file) const;

    // Chips. An index counts from 0 in file order; queries with an index that names no chip give the
    // neutral values below rather than failing, because the callers keep "no chip" as index == count.
    [[nodiscard]] int GetCount() const;
    [[nodiscard]] std::string GetName(int index) const;  // "Error chip" for no chip
    [[nodiscard]] unsigned GetLength(int index) const;   // chip size in bytes, 0..65535; 0 for no chip
    [[nodiscard]] std::uint8_t GetTypeCode(int index) const;  // 0 for no chip
    // Copies the chip's name to `name` and gives its stored block, which keeps its address and bytes until
    // the chip list is next changed (Load, AddEmpty, SetChip, RemoveChip). An index that names no chip is an
    // invalid argument: the result is null and `name` is left alone.
    [[nodiscard]] const ChipParams* GetParams(int index, std::string& name) const;
    // One byte of the block by position; positions 1 and 2 both give the whole `length`. 0 for no chip or a
    // position outside the block.
    [[nodiscard]] unsigned GetParamByte(int index, int position) const;
    // The first chip in file order whose name equals `name` byte for byte; GetCount() when there is none.
    [[nodiscard]] int FindChip(std::string_view name) const;
    [[nodiscard]] const std::vector<ChipData>& GetChips() const { return m_content.chips; }

    void AddEmpty();
    // Both change nothing and return false when the index names no chip.
    bool SetChip(int index, std::string name, const ChipParams& params);
    bool RemoveChip(int index);

    // Type display names; a name's position is its type code. Korvel renames types but never adds any; the
    // starting catalogue is built with AddTypeName.
    [[nodiscard]] int GetTypeCount() const;
    [[nodiscard]] std::string GetTypeName(int index) const;  // empty when the index names no type
    bool SetTypeName(int index, std::string name);           // false, and no change, for no type
    void AddTypeName(std::string name);

    void Clear();

    bool operator==(const CDataChips&) const = default;

private:
    [[nodiscard]] const ChipData* ChipAt(int index) const;

    CatalogueContent m_content;
};

}  // namespace catalogue
