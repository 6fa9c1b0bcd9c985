// Fuzz target for loading a catalogue. Besides crashes and sanitizer reports it checks what a caller relies
// on: a refused file leaves an empty catalogue and says where the fault is; an accepted one stores, loads
// back to the same catalogue, and stores to the same bytes again.

#include "catalogue/block_rules.h"
#include "catalogue/data_chips.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void ExerciseQueries(const catalogue::CDataChips& chips) {
    for (int index = -1; index <= chips.GetCount(); ++index) {
        (void)chips.GetName(index);
        (void)chips.GetLength(index);
        for (int position = 0; position < static_cast<int>(catalogue::CHIP_PARAMS_SIZE); ++position) {
            (void)chips.GetParamByte(index, position);
        }
        std::string name;
        const catalogue::ChipParams* params = chips.GetParams(index, name);
        Require((params != nullptr) == (index >= 0 && index < chips.GetCount()));
        if (!params) continue;
        Require(chips.FindChip(name) <= index);
        if (params->typeCode() == catalogue::CHIP_TYPE_I2C) {
            Require(catalogue::BuildI2cBlock(catalogue::ReadI2cSettings(*params)).params.has_value());
        } else {
            (void)catalogue::BuildMicrowireBlock(catalogue::ReadMicrowireSettings(*params));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    catalogue::CDataChips chips;
    chips.AddTypeName("left over");
    std::istringstream in(file);
    const catalogue::CatalogueResult result = chips.Load(in);
    if (!result) {
        Require(chips.GetCount() == 0 && chips.GetTypeCount() == 0);
        Require(!result.message.empty() && result.offset.has_value() && *result.offset <= size);
        return 0;
    }

    ExerciseQueries(chips);
    std::string stored;
    Require(chips.Store(stored).ok);
    catalogue::CDataChips again;
    Require(again.Load(stored).ok && again == chips);
    std::string storedAgain;
    Require(again.Store(storedAgain).ok && storedAgain == stored);
    return 0;
}
