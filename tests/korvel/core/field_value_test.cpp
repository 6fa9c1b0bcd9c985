/*
 * Checks how the text of a number field becomes either a value or the message to show the user.
 * Byte fields and integer fields share one table layout and one check, but choose their messages
 * differently. A byte field first asks for 0 to 255 and only then for its own range, while an
 * integer field tells text that is no number from a number out of range.
 */
#include "korvel/core/field_value.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using korvel::FieldValue;

constexpr const char* kByteMessage = "Please enter an integer between 0 and 255.";

// The range includes both ends. An empty value means the text is refused.
struct Case {
    const char* text;
    std::uint32_t min, max;
    std::optional<std::uint32_t> value;
    const char* message;  // when refused
};

// An accepted text must come with an empty message, whatever the table says.
void Check(const Case& test, const FieldValue& field) {
    SCOPED_TRACE(std::string("\"") + test.text + "\" in " + std::to_string(test.min) + ".." + std::to_string(test.max));
    EXPECT_EQ(field.value, test.value);
    EXPECT_EQ(field.message, test.value ? "" : test.message);
}

TEST(FieldValue, ByteFieldsRefuseWhatABytesCannotHoldBeforeTheirOwnRange) {
    // In a field for 0 to 8, 255 fits a byte and gets the field's range, but 256 gets the byte
    // message.
    const Case cases[] = {
        {"5", 0, 8, 5, ""},
        {"0", 0, 8, 0, ""},
        {"8", 0, 8, 8, ""},
        {" 7\t", 0, 8, 7, ""},
        {"9", 0, 8, std::nullopt, "Please enter an integer between 0 and 8."},
        {"255", 0, 8, std::nullopt, "Please enter an integer between 0 and 8."},
        {"256", 0, 8, std::nullopt, kByteMessage},
        {"", 0, 8, std::nullopt, kByteMessage},
        {"1x", 0, 8, std::nullopt, kByteMessage},
        {"99999999999999999999999", 0, 8, std::nullopt, kByteMessage},
        {"0", 1, 16, std::nullopt, "Please enter an integer between 1 and 16."},
        {"17", 1, 16, std::nullopt, "Please enter an integer between 1 and 16."},
        {"16", 1, 16, 16, ""},
        {"", 1, 16, std::nullopt, kByteMessage},
        {"255", 0, 255, 255, ""},
    };
    for (const Case& test : cases) Check(test, korvel::ReadByteField(test.text, test.min, test.max));
}

TEST(FieldValue, IntegerFieldsAskForANumberOrForTheirRange) {
    // 4294967296 is 2^32, which would wrap to 0 in 32 bits and pass as valid.
    const Case cases[] = {
        {"128", 0, 1048576, 128, ""},
        {"1048576", 0, 1048576, 1048576, ""},
        {"1048577", 0, 1048576, std::nullopt, "Please enter an integer between 0 and 1048576."},
        {"4294967296", 0, 1048576, std::nullopt, "Please enter an integer between 0 and 1048576."},
        {"123456789012345678901234567890", 0, 1048576, std::nullopt, "Please enter an integer between 0 and 1048576."},
        {"", 0, 1048576, std::nullopt, "Please enter an integer."},
        {"  ", 0, 1048576, std::nullopt, "Please enter an integer."},
        {"12a", 0, 1048576, std::nullopt, "Please enter an integer."},
    };
    for (const Case& test : cases) Check(test, korvel::ReadIntegerField(test.text, test.min, test.max));
}

}  // namespace
