/*
 * Builds message texts from a chip name, a catalogue result or a refusal reason; the callers do
 * the showing.
 */
#include "korvel/core/user_texts.h"

namespace korvel {

std::string RemovalQuestion(const std::string& chipName) { return "You sure of removing " + chipName; }

std::string LoadFailureText(const std::filesystem::path& file, const catalogue::CatalogueResult& result) {
    return "The chip catalogue " + file.string() + " cannot be read:\n" + catalogue::Describe(result) +
           "\n\nKorvel leaves the file as it is and saves no change to it.";
}

std::string StoreFailureText(const catalogue::CatalogueResult& result) {
    return "The change is not saved:\n" + catalogue::Describe(result);
}

std::string BlockRefusalText(const std::string& reason) {
    std::string text = reason;
    // Only an ASCII lower-case letter is raised, whatever the locale; a reason that starts with a
    // digit or another character keeps it. The full stop is added in each case.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z')
        text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text + ".";
}

}  // namespace korvel
