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

namespace programmer {

inline constexpr std::string_view READ_CHIP_OK = "Read chip OK";
inline constexpr std::string_view VERIFY_CHIP_OK = "Verify chip OK";

struct VerifyResult {
    // The first offset where the two differ; nullopt when they are equal.
    std::optional<std::size_t> firstDifference;
    // Every differing offset, the bytes that only one of them has included.
    std::size_t differences = 0;
};

// Compares byte by byte from offset 0. When the lengths differ, the first byte that only the longer one
// has is a difference too.
[[nodiscard]] VerifyResult CompareImages(std::span<const std::uint8_t> expected,
                                         std::span<const std::uint8_t> readBack);

// "Verify error in addr: %.6X: 0x%.2X <-> 0x%.2X" with the offset, the expected byte and the byte read
// back.
[[nodiscard]] std::string VerifyErrorText(std::size_t offset, std::uint8_t expected, std::uint8_t readBack);

}  // namespace programmer
