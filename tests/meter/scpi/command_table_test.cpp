/*
 * Runs whole messages through the parser and matches the header of their last unit against a
 * pattern table. Matching the last unit lets one table cover both single commands and compound
 * messages, where an earlier unit sets the path that a later one continues.
 */
#include "scpi/command_table.h"

#include <gtest/gtest.h>

#include <array>

namespace scpi {
namespace {

enum Id { IDN, CLS, ERROR_NEXT, START, START_QUERY, STOP, STOP_QUERY, GATE, INITIATE };

// Capitals spell the short form of a mnemonic and the whole word is the long form; a part in
// square brackets may be left out. The query form is a separate pattern with its own id.
constexpr std::array<CommandPattern, 9> PATTERNS{{
    {"*IDN?", IDN},
    {"*CLS", CLS},
    {"SYSTem:ERRor[:NEXT]?", ERROR_NEXT},
    {"[SENSe:]FREQuency:STARt", START},
    {"[SENSe:]FREQuency:STARt?", START_QUERY},
    {"[SENSe:]FREQuency:STOP", STOP},
    {"[SENSe:]FREQuency:STOP?", STOP_QUERY},
    {"CONFigure:FREQuency:GATE", GATE},
    {"INITiate[:IMMediate]", INITIATE},
}};

// Lies below the ids, which start at 0, so a failed match cannot be mistaken for one of them.
constexpr int NONE = -1;

TEST(CommandTable, ShortAndLongFormsMatchCaseBlind) {
    const struct {
        const char* message;  // its last unit is matched
        int id;
    } cases[] = {
        {"*IDN?", IDN},
        {"*idn?", IDN},
        {"*IDN", NONE},  // not the query form
        {"*CLS?", NONE},
        {"SYST:ERR?", ERROR_NEXT},
        {"system:error:next?", ERROR_NEXT},
        {"SYSTem:ERRor:NEXT?", ERROR_NEXT},
        {":Syst:Err:Next?", ERROR_NEXT},
        {"SYST:ERR", NONE},
        {"FREQ:STAR 1", START},
        {"SENS:FREQ:STAR 1", START},
        {"sense:frequency:start 1", START},
        {"FREQ:STAR?", START_QUERY},
        {"SENSE:FREQ:STOP?", STOP_QUERY},
        {"CONF:FREQ:GATE 10MS", GATE},
        {"CONFIGURE:FREQUENCY:GATE 1", GATE},
        {"INIT", INITIATE},
        {"init:imm", INITIATE},
        {"INITIATE:IMMEDIATE", INITIATE},
        // Neither the short nor the long form: no abbreviation in between, nothing longer.
        {"FREQu:STAR 1", NONE},
        {"FREQUENC:STAR 1", NONE},
        {"FREQUENCYS:STAR 1", NONE},
        {"SEN:FREQ:STAR 1", NONE},
        {"FRE:STAR 1", NONE},
        // Parts left out or repeated, or one too many.
        {"STAR 1", NONE},
        {"SENS:SENS:FREQ:STAR 1", NONE},
        {"FREQ:STAR:STOP 1", NONE},
        {"CONF:GATE 1", NONE},
        {"IMM", NONE},
        {"FOO:BAR", NONE},
        // The compound rule, end to end.
        {"SENS:FREQ:STAR 1;STOP 2", STOP},
        {"FREQ:STAR 1;*CLS;STOP?", STOP_QUERY},
        {"FREQ:STAR 1;INIT", NONE},
        {"FREQ:STAR 1;:INIT", INITIATE},
    };
    for (const auto& c : cases) {
        const auto units = ParseMessage(c.message);
        // Must stop the test here, because calling back() on an empty vector is undefined.
        ASSERT_FALSE(units.empty()) << c.message;
        ASSERT_FALSE(units.back().error) << c.message;
        // In "SENS:FREQ:STAR 1;STOP 2" the second unit continues under SENS:FREQ and so matches
        // STOP. A common command in between leaves that path alone, and a leading colon returns to
        // the root, which is why ";:INIT" matches and ";INIT" does not.
        EXPECT_EQ(MatchHeader(units.back().unit, PATTERNS).value_or(NONE), c.id) << c.message;
    }
}

}  // namespace
}  // namespace scpi
