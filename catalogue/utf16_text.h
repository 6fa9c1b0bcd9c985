#pragma once

// Conversion of the catalogue's wide strings. Names are byte strings everywhere else in the programs; a
// wide name that another writer may have produced is turned into UTF-8, the byte encoding of this system.

#include <string>
#include <string_view>

namespace catalogue {

// UTF-16LE bytes (an even count; a trailing odd byte is ignored) as UTF-8. A surrogate without its partner
// cannot name a character and becomes U+FFFD, the replacement character, so the result is always valid
// UTF-8 and every other character survives.
[[nodiscard]] std::string Utf16LeToUtf8(std::string_view utf16le);

}  // namespace catalogue
