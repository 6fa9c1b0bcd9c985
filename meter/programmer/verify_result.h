#pragma once

// What READ and VERIFY report: the comparison of the image that a verify expects with the bytes read back
// from the chip, and the messages shown.

// Standard
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace programmer {

inline constexpr std::string_view READ_CHIP_OK = "Read chip OK";
inline constexpr std::string_view VERIFY_CHIP_OK = "Verify chip OK";

// How many of the first differing offsets a comparison keeps, for a report to name.
inline constexpr std::size_t OFFSETS_KEPT = 8;

struct VerifyResult {
    // The first offset where the two differ; nullopt when they are equal.
    std::optional<std::size_t> firstDifference;
    // Every differing offset, the bytes that only one of them has included.
    std::size_t differences = 0;
    // The first OFFSETS_KEPT of them, in order.
    std::vector<std::size_t> firstOffsets;
};

// Compares byte by byte from offset 0. When the lengths differ, the first byte that only the longer one
// has is a difference too.
[[nodiscard]] VerifyResult CompareImages(std::span<const std::uint8_t> expected,
                                         std::span<const std::uint8_t> readBack);

// "Verify error in addr: %.6X: 0x%.2X <-> 0x%.2X" with the offset, the expected byte and the byte read
// back.
[[nodiscard]] std::string VerifyErrorText(std::size_t offset, std::uint8_t expected, std::uint8_t readBack);

// The line under the verify error: how many bytes differ in all.
[[nodiscard]] std::string VerifyDetailText(std::size_t differences);

}  // namespace programmer
