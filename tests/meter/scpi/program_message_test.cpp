#include "scpi/program_message.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace scpi {
namespace {

// A parsed message in a line: units joined by " ; ", a faulty unit as E<code>, a numeric parameter with
// its suffix in [], a string in quotes, a block as #{bytes}.
std::string Describe(const std::vector<ParsedUnit>& units) {
    std::ostringstream out;
    out.precision(15);
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (i > 0) out << " ; ";
        if (units[i].error) {
            out << 'E' << units[i].error->code;
            continue;
        }
        const ProgramUnit& unit = units[i].unit;
        if (unit.common) out << '*';
        for (std::size_t m = 0; m < unit.mnemonics.size(); ++m) out << (m > 0 ? ":" : "") << unit.mnemonics[m];
        if (unit.query) out << '?';
        for (std::size_t p = 0; p < unit.parameters.size(); ++p) {
            const Parameter& parameter = unit.parameters[p];
            out << (p > 0 ? "," : " ");
            switch (parameter.kind) {
            case Parameter::Kind::Numeric:
                out << parameter.number;
                if (!parameter.suffix.empty()) out << '[' << parameter.suffix << ']';
                break;
            case Parameter::Kind::Character: out << parameter.text; break;
            case Parameter::Kind::String: out << '"' << parameter.text << '"'; break;
            case Parameter::Kind::Block: out << "#{" << parameter.text << '}'; break;
            }
        }
    }
    return out.str();
}

struct Case {
    const char* message;
    const char* parsed;
};

void ExpectParsed(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(Describe(ParseMessage(c.message)), c.parsed) << c.message;
}

TEST(ProgramMessage, HeadersAreUpperCasedAndFollowTheCompoundRule) {
    ExpectParsed({
        {"*IDN?", "*IDN?"},
        {"freq:Star 1", "FREQ:STAR 1"},
        {":syst:err?", "SYST:ERR?"},
        // After ';' a header continues the path of the one before; ':' starts again at the root.
        {"SENS:FREQ:STAR 1;STOP 2", "SENS:FREQ:STAR 1 ; SENS:FREQ:STOP 2"},
        {"SENS:FREQ:STAR 1;:INIT", "SENS:FREQ:STAR 1 ; INIT"},
        {"SENS:FREQ:STAR 1;:FREQ:STOP 2;STAR?", "SENS:FREQ:STAR 1 ; FREQ:STOP 2 ; FREQ:STAR?"},
        // Common commands leave the path as it is.
        {"SENS:FREQ:STAR 1;*CLS;STOP 2", "SENS:FREQ:STAR 1 ; *CLS ; SENS:FREQ:STOP 2"},
        // White space around units and parameters; empty units and messages ask nothing.
        {"  *IDN? ;\t*RST  ", "*IDN? ; *RST"},
        {"A 1 , 2,3", "A 1,2,3"},
        {"FREQ? MAX", "FREQ? MAX"},
        {"*RST;;", "*RST"},
        {"", ""},
        {" ; ", ""},
    });
}

TEST(ProgramMessage, NumbersKeepTheirSuffix) {
    ExpectParsed({
        {"A 10.7M", "A 10.7[M]"},
        {"A 455 kHz", "A 455[KHZ]"},
        {"A 1e3", "A 1000"},
        {"A -5", "A -5"},
        {"A +.5E-1", "A 0.05"},
        {"A 5.", "A 5"},
        {"A 10MS", "A 10[MS]"},
        {"A 1 E", "A 1[E]"},  // no exponent follows the E, so it is a suffix
        {"A #HFF,#q17,#b101", "A 255,15,5"},
        {"A 1.2.3;B", "E-120 ; B"},
        {"A -;B", "E-120 ; B"},
        {"A 1e999", "E-120"},
        {"A #HFG", "E-120"},
        {"A #B102", "E-120"},
        {"A #H", "E-120"},
    });
}

// Digits, letters, then digits again is a part name, not a number with a suffix.
TEST(ProgramMessage, PartNamesAreCharacterData) {
    ExpectParsed({
        {"PROG:CHIP 24C02", "PROG:CHIP 24C02"},
        {"A 24lc16b,1;B", "A 24LC16B,1 ; B"},
        {"A 93C46_R", "A 93C46_R"},
        {"A 10MS", "A 10[MS]"},
        {"A 1.5C02", "E-103"},
        {"A 24 C02", "E-103"},
    });
}

TEST(ProgramMessage, StringsAndBlocksHoldTheirBytes) {
    ExpectParsed({
        {"PROG:CHIP \"24C02\"", "PROG:CHIP \"24C02\""},
        {"A \"say \"\"hi\"\"\",'it''s'", "A \"say \"hi\"\",\"it's\""},
        {"A \"a;b\";B 'c,d'", "A \"a;b\" ; B \"c,d\""},
        {"A \"\"", "A \"\""},
        {"W #15a;\nbc;*OPC?", "W #{a;\nbc} ; *OPC?"},
        {"W #10,1", "W #{},1"},
        {"A \"abc;B", "E-150"},
        {"W #0abc", "E-161"},
        {"W #3256abc;B", "E-161"},  // short: what follows is the block's, ';' included
        {"W #3x;B", "E-161 ; B"},
        {"W #X1;B", "E-102 ; B"},
    });
}

TEST(ProgramMessage, AFaultCostsOnlyItsUnit) {
    ExpectParsed({
        {"A 1;B,2;C", "A 1 ; E-103 ; C"},
        {"A 1 2;C", "E-103 ; C"},
        {"A \"x\"y;B", "E-103 ; B"},
        {"A 1,,2;C", "E-102 ; C"},
        {"A 1,;C", "E-102 ; C"},
        {"FREQ:;B", "E-102 ; B"},
        {"1FREQ;*;B", "E-102 ; E-102 ; B"},
        {"A (1);B", "E-102 ; B"},
        {"A \xC3\xA9;B", "E-101 ; B"},
        // The faulty unit's ';' is found past its strings and blocks.
        {"A 1 x \"p;q\";B", "E-103 ; B"},
        {"A 1 x #13p;q;B", "E-103 ; B"},
        // A unit whose parameters are faulty still set the path for the next.
        {"SENS:FREQ:STAR 1,,;STOP 2", "E-102 ; SENS:FREQ:STOP 2"},
    });
}

TEST(ProgramMessage, BlockOfEveryByteValue) {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    const auto units = ParseMessage("PROG:WRIT #3256" + bytes + ";*OPC?");
    ASSERT_EQ(units.size(), 2U);
    ASSERT_FALSE(units[0].error);
    ASSERT_EQ(units[0].unit.parameters.size(), 1U);
    EXPECT_EQ(units[0].unit.parameters[0].kind, Parameter::Kind::Block);
    EXPECT_EQ(units[0].unit.parameters[0].text, bytes);
    EXPECT_EQ(Describe({units[1]}), "*OPC?");
}

}  // namespace
}  // namespace scpi
