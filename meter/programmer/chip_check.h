#pragma once

// What BLANK CHECK and COMPARE report once the chip has been read: whether every byte is 0xFF, or how the
// chip differs from the image, with the first few addresses, so the user can go there in the hex view.

// Standard
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace programmer {

// A blank chip's byte: what BLANK CHECK looks for, and what meter-cli puts in the bytes of a chip that its
// file leaves out.
inline constexpr std::uint8_t BLANK_BYTE = 0xFF;

// Another chip was chosen in the list while the chip was read: the bytes are not that chip's.
inline constexpr std::string_view CHIP_CHANGED_DURING_READ =
    "Another chip was chosen while the chip was being read: nothing was checked, and the image is as it was.";

// The chip chosen has size 0 in the catalogue: the instrument would send nothing back.
[[nodiscard]] std::string NoSizeText(const std::string& chipName);

// "The chip is blank", or how many bytes are not 0xFF and where the first is.
// Whether every byte of the chip is a blank one (0xFF).
[[nodiscard]] bool IsBlank(std::span<const std::uint8_t> chip);
[[nodiscard]] std::string BlankCheckText(std::span<const std::uint8_t> chip);

// "The chip holds the image", or how many bytes differ and the first few addresses.
[[nodiscard]] std::string CompareText(std::span<const std::uint8_t> image, std::span<const std::uint8_t> chip);

}  // namespace programmer
