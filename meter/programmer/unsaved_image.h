#pragma once

// The question asked before the chip image, with changes of the user's that are nowhere else, is dropped:
// by closing the program, by a chip read that fills it, or by a file loaded over it. One wording for all
// three, so that the user meets the same question wherever the work would go.

// Standard
#include <string>

namespace programmer {

enum class EImageReplacedBy { Closing, Read, Load };

// Empty when the image holds no such changes (`changed`, CChipImage::Changed); otherwise what they lose and
// whether to go on, the last line a question that the key to go on answers (UnsavedImageGoOnKey).
[[nodiscard]] std::string UnsavedImageQuestion(bool changed, EImageReplacedBy by);

// "&Close", "&Read" or "&Load": the key that goes on; the other is "Go Back".
[[nodiscard]] std::string UnsavedImageGoOnKey(EImageReplacedBy by);

}  // namespace programmer
