#include "programmer/unsaved_image.h"

namespace programmer {

std::string UnsavedImageQuestion(bool changed, EImageReplacedBy by) {
    if (!changed) return {};
    const char* what = "Closing now loses them.\n\nClose anyway?";
    if (by == EImageReplacedBy::Read) what = "Reading the chip now puts its bytes in their place.\n\nRead anyway?";
    if (by == EImageReplacedBy::Load) what = "Loading a file now puts its bytes in their place.\n\nLoad anyway?";
    return std::string("The chip image has changes that were neither written to a chip nor saved to a file. ") + what;
}

std::string UnsavedImageGoOnKey(EImageReplacedBy by) {
    switch (by) {
    case EImageReplacedBy::Read: return "&Read";
    case EImageReplacedBy::Load: return "&Load";
    case EImageReplacedBy::Closing: break;
    }
    return "&Close";
}

}  // namespace programmer
