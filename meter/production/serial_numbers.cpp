/*
 * Maps each end of a number to its word in the log, which NumberLogLine writes without quoting, so
 * no word may contain a comma or quote.
 */
#include "production/serial_numbers.h"

namespace production {

std::string_view NumberEndWord(NumberEnd end) {
    switch (end) {
    case NumberEnd::Taken: return "taken";
    case NumberEnd::Verified: return "verified";
    case NumberEnd::Written: return "written";
    case NumberEnd::VerifyFailed: return "verify-failed";
    case NumberEnd::Interrupted: return "interrupted";
    case NumberEnd::NoDevice: return "no-device";
    case NumberEnd::NotWritten: return "not-written";
    }
    // Reached only by a value that matches no enumerator.
    return "taken";
}

}  // namespace production
