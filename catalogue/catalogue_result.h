#pragma once

// The outcome of reading or writing a catalogue: success, or what went wrong and, for a malformed file,
// the byte offset where the reader found the fault.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace catalogue {

struct CatalogueResult {
    bool ok = true;
    std::string message;                 // what is wrong; empty on success
    std::optional<std::uint64_t> offset; // byte offset in the file, for faults of the file's content

    [[nodiscard]] static CatalogueResult Success() { return {}; }
    [[nodiscard]] static CatalogueResult Failure(std::string message,
                                                 std::optional<std::uint64_t> offset = std::nullopt) {
        return {false, std::move(message), offset};
    }

    explicit operator bool() const { return ok; }
};

// One line for a person: "byte 6: the file ends inside the chip count (4 bytes needed, 2 left)".
[[nodiscard]] std::string Describe(const CatalogueResult& result);

}  // namespace catalogue
