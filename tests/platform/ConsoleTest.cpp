// Where a console write may cut buffered UTF-8 text: never inside a sequence
// whose bytes are still to come, and never holding back bytes that no later
// byte can complete. Sequences written out as bytes by hand.
#include "Console.h"

#include <gtest/gtest.h>

#include <string>

using tamvero::platform::CompleteUtf8Length;

namespace {

struct CutCase {
    const char* name;
    std::string text;
    std::size_t complete;
};

void PrintTo(const CutCase& c, std::ostream* out) { *out << c.name; }

class CompleteUtf8Test : public ::testing::TestWithParam<CutCase> {};

TEST_P(CompleteUtf8Test, KeepsBackOnlyAnUnfinishedSequence)
{
    EXPECT_EQ(CompleteUtf8Length(GetParam().text), GetParam().complete);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CompleteUtf8Test,
                         ::testing::Values(CutCase{"empty", "", 0}, CutCase{"ascii", "r.scr", 5},
                                           // "Я" is D0 AF; "€" E2 82 AC; U+1F600 F0 9F 98 80.
                                           CutCase{"twoByteWhole", "a\xD0\xAF", 3},
                                           CutCase{"twoByteCut", "a\xD0", 1},
                                           CutCase{"threeByteWhole", "\xE2\x82\xAC", 3},
                                           CutCase{"threeByteCutAfterOne", "x\xE2", 1},
                                           CutCase{"threeByteCutAfterTwo", "x\xE2\x82", 1},
                                           CutCase{"fourByteWhole", "\xF0\x9F\x98\x80", 4},
                                           CutCase{"fourByteCutAfterThree", "ab\xF0\x9F\x98", 2},
                                           // Bytes no sequence can be made of go out as they are.
                                           CutCase{"strayContinuations", "\x80\x80\x80\x80", 4},
                                           CutCase{"continuationAfterAscii", "a\x80", 2},
                                           CutCase{"invalidLead", "a\xFF", 2},
                                           CutCase{"twoByteLeadWithTooMany", "\xD0\xAF\xAF", 3}),
                         [](const ::testing::TestParamInfo<CutCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
