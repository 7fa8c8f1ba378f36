/*
 * Tests the text helpers and the comma-list format. Case mapping works one code point at a time on
 * UTF-8, and invalid bytes pass through unchanged. SameText, CompareText, Contains and FindText
 * compare upper-case forms, and FindText reports byte offsets in the original text. Parameterised
 * tables drive SameText and SplitCommaText, with PrintTo overloads so that gtest names a failing
 * row by its texts. Other tests pin down trimming, line splitting, integer parsing, UTF-8 checking
 * and repair, and the round trip from JoinCommaText through SplitCommaText.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include "common/comma_text.h"

namespace tessellink {
namespace {

TEST(CaseMapping, UpperAndLowerCoverAllLetters) {
  EXPECT_EQ(UpperCase("straße café ÿ ǆ"), "STRAßE CAFÉ Ÿ Ǆ");  // simple mapping: ß stays
  // The last sigma of ΣΑΣ lowers to σ, not ς, which shows that the mapping ignores a letter's
  // place in the word.
  EXPECT_EQ(LowerCase("ÀÉÎ ΣΑΣ Straße"), "àéî σασ straße");
  EXPECT_EQ(UpperCase("abc\xff" "def"), "ABC\xff" "DEF");  // invalid bytes pass through
}

struct SameTextCase {
  const char* a;
  const char* b;
  bool same;
};

// gtest calls this overload to print a failing parameter; without it the struct would be printed
// as raw bytes.
void PrintTo(const SameTextCase& c, std::ostream* os) { *os << c.a << " / " << c.b; }

class SameTextTest : public ::testing::TestWithParam<SameTextCase> {};

TEST_P(SameTextTest, ComparesUpperCaseForms) {
  const auto& c = GetParam();
  // SameText and CompareText must agree: two texts are the same exactly when CompareText returns
  // 0.
  EXPECT_EQ(SameText(c.a, c.b), c.same) << c.a << " / " << c.b;
  EXPECT_EQ(CompareText(c.a, c.b) == 0, c.same);
}

// "Σίσυφος" and "ΣΊΣΥΦΟΣ" differ in accented letters and in the final sigma, yet they match
// because both upper-case to the same code points.
INSTANTIATE_TEST_SUITE_P(Table, SameTextTest,
                         ::testing::Values(SameTextCase{"News", "nEWS", true}, SameTextCase{"news", "newsy", false},
                                           SameTextCase{"Ärger", "äRGER", true}, SameTextCase{"ÉTÉ", "été", true},
                                           SameTextCase{"ı", "I", true},  // dotless i upper-cases to I
                                           SameTextCase{"Σίσυφος", "ΣΊΣΥΦΟΣ", true}, SameTextCase{"", "", true},
                                           SameTextCase{"a", "", false}));

TEST(CompareText, OrdersByUpperCaseCodePoints) {
  EXPECT_LT(CompareText("apple", "Banana"), 0);
  EXPECT_GT(CompareText("Zeta", "alpha"), 0);
  // A proper prefix sorts first: "ABC" comes before "ABCD".
  EXPECT_LT(CompareText("abc", "ABCD"), 0);
  EXPECT_LT(CompareText("zebra", "éclair"), 0);  // É sorts after ASCII letters
  EXPECT_EQ(CompareText("éclair", "ÉCLAIR"), 0);
}

TEST(Contains, FindsSubstringsWithOrWithoutCase) {
  EXPECT_TRUE(Contains("The News of today", "news", true));
  EXPECT_FALSE(Contains("The News of today", "news", false));
  EXPECT_TRUE(Contains("Über alles", "über", true));
  // An empty needle never matches, whether case is ignored or not.
  EXPECT_FALSE(Contains("anything", "", true));
  EXPECT_FALSE(Contains("anything", "", false));
  // Long haystacks run through the block scan; the hit sits beyond 16 bytes and
  // punctuation that folds like a letter must not match.
  const std::string longText = std::string(40, '[') + "xyzQuIcK brown";
  EXPECT_TRUE(Contains(longText, "quick", true));
  // '{' is '[' with bit 0x20 set, the bit that tells ASCII letter cases apart, so a scan that
  // folds case by that bit alone would wrongly match here.
  EXPECT_FALSE(Contains(std::string(40, '{'), "[[", true));
  // ContainsUpper takes a needle that is already upper case. A hit at the very end checks that the
  // last bytes of the haystack are scanned.
  EXPECT_TRUE(ContainsUpper("word at the very enD", "END"));
  // A needle longer than the haystack gives false.
  EXPECT_FALSE(ContainsUpper("short", "SHORTER"));
}

TEST(FindText, ForwardAndBackwardWithPositions) {
  // Starting at 1 skips the match at 0. With case kept, the next "abc" is at 6; with case ignored,
  // "ABC" at 3 is found first.
  EXPECT_EQ(FindText("abcABCabc", "abc", 1, false), 6u);
  EXPECT_EQ(FindText("abcABCabc", "abc", 1, true), 3u);
  // A backward search finds the match that starts at or before the given position: from 8 with
  // case ignored that is 6, and from 5 with case kept it is the "ABC" at 3.
  EXPECT_EQ(FindText("abcABCabc", "ABC", 8, true, SearchDirection::Backward), 6u);
  EXPECT_EQ(FindText("abcABCabc", "ABC", 5, false, SearchDirection::Backward), 3u);
  EXPECT_EQ(FindText("éa Éa", "éA", 1, true), 4u);  // byte offset in the original text
  EXPECT_EQ(FindText("abc", "", 0, true), std::string_view::npos);
  EXPECT_EQ(FindText("abc", "x", 0, false), std::string_view::npos);
  // A start beyond the end of the text, an empty needle and a search with no hit all give npos.
  EXPECT_EQ(FindText("abc", "c", 10, true), std::string_view::npos);
}

TEST(Replace, AllAndFirstCountLetterCase) {
  // Case counts: "[hot]" stays because only "[Hot]" matches the pattern.
  EXPECT_EQ(ReplaceAll("a [Hot] b [hot] [Hot]", "[Hot]", ""), "a  b [hot] ");
  // Only the first "www" is removed; the one in the path stays.
  EXPECT_EQ(ReplaceFirst("http://www.x.com/www", "www", ""), "http://.x.com/www");
  // An empty pattern replaces nothing.
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
}

TEST(Trim, RemovesBlanksAndControlCharacters) {
  // Tab, CR and LF are removed along with spaces.
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a "), "  a");
  EXPECT_EQ(Trim("   "), "");
}

TEST(SplitLines, AcceptsEveryLineBreakStyle) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitLines("a\r\nb\rc\nd"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\r\n"), (V{"a"}));
  EXPECT_EQ(SplitLines("a\n\nb\n"), (V{"a", "", "b"}));
  // A trailing line break ends the last line without starting a new one, so "\r\n" gives one empty
  // line and "" gives none.
  EXPECT_EQ(SplitLines("\r\n"), (V{""}));
  EXPECT_EQ(SplitLines(""), V{});
  // "\n\r" counts as two breaks, an LF and then a lone CR, rather than one CR LF pair, so an empty
  // line lies between them.
  EXPECT_EQ(SplitLines("a\n\r b"), (V{"a", "", " b"}));
}

TEST(ParseInteger, TakesWhatStrToIntTakes) {
  EXPECT_EQ(ParseInteger("42"), 42);
  EXPECT_EQ(ParseInteger("  -7"), -7);
  EXPECT_EQ(ParseInteger("+3"), 3);
  // Both '$' and "0x" introduce hexadecimal: "$1F" is 31 and "0x10" is 16.
  EXPECT_EQ(ParseInteger("$1F"), 31);
  EXPECT_EQ(ParseInteger("0x10"), 16);
  EXPECT_EQ(ParseInteger("2147483647"), 2147483647);
  EXPECT_EQ(ParseInteger("-2147483648"), INT32_MIN);
  // The range is that of a 32-bit signed int, so 2147483648, one past the maximum, is rejected
  // rather than wrapped.
  EXPECT_EQ(ParseInteger("2147483648"), std::nullopt);
  // Empty input, trailing blanks, fractions, a lone sign, a prefix with no digits and trailing
  // letters all fail. Of the blanks, only leading ones are skipped.
  for (const char* bad : {"", " ", "12 ", "1.5", "abc", "-", "0x", "7a"}) EXPECT_EQ(ParseInteger(bad), std::nullopt) << bad;
}

TEST(Utf8, ValidityAndCharacterCount) {
  EXPECT_TRUE(IsValidUtf8("plain ascii and €uro"));
  EXPECT_FALSE(IsValidUtf8("latin1 caf\xe9"));
  EXPECT_FALSE(IsValidUtf8("\xed\xa0\x80"));  // surrogate
  EXPECT_FALSE(IsValidUtf8("\xc0\xaf"));      // overlong
  EXPECT_EQ(CharacterCount("a€b"), 3u);
  // The result is the byte offset of the first bad byte, which is 2 here.
  EXPECT_EQ(FindInvalidUtf8("ok\xe9ok"), 2u);
  // Each byte of a bad sequence becomes one U+FFFD: the lone Latin-1 byte gives one, and the
  // three-byte surrogate gives three.
  EXPECT_EQ(RepairUtf8("caf\xe9 \xed\xa0\x80 €"), "caf\uFFFD \uFFFD\uFFFD\uFFFD €");
  EXPECT_EQ(RepairUtf8("clean €"), "clean €");
  // Each length's first and last code point.
  const std::pair<char32_t, std::string_view> encodings[] = {
      {0x0, std::string_view("\0", 1)}, {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},               {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},     {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  // Appending after "<" checks that the bytes are added to what is already in the string rather
  // than replacing it.
  for (const auto& [cp, bytes] : encodings) {
    std::string out = "<";
    AppendUtf8(out, cp);
    EXPECT_EQ(out, "<" + std::string(bytes)) << std::hex << static_cast<uint32_t>(cp);
  }
}

struct CommaCase {
  const char* text;
  std::vector<std::string> items;
};

void PrintTo(const CommaCase& c, std::ostream* os) { *os << c.text; }

class CommaTextTest : public ::testing::TestWithParam<CommaCase> {};

TEST_P(CommaTextTest, SplitsLikeTheClassicStringList) {
  EXPECT_EQ(SplitCommaText(GetParam().text), GetParam().items) << GetParam().text;
}

// Outside quotes, blanks, commas, tabs and line breaks separate items. Inside quotes, a doubled
// quote stands for one quote, and a quote left open runs to the end. Text after a closing quote
// starts a new item. Adjacent commas give empty items, and empty input gives no items.
INSTANTIATE_TEST_SUITE_P(
    Table, CommaTextTest,
    ::testing::Values(CommaCase{"news sport", {"news", "sport"}}, CommaCase{"a,b , c", {"a", "b", "c"}},
                      CommaCase{"  lead", {"lead"}}, CommaCase{"\"two words\",x", {"two words", "x"}},
                      CommaCase{"\"say \"\"hi\"\"\"", {"say \"hi\""}}, CommaCase{"\"unclosed rest", {"unclosed rest"}},
                      CommaCase{"\"ab\"cd", {"ab", "cd"}}, CommaCase{"a,,b", {"a", "", "b"}},
                      CommaCase{",", {"", ""}}, CommaCase{"a,", {"a", ""}}, CommaCase{"", {}},
                      CommaCase{"news\r\nsport\r\n", {"news", "sport"}}, CommaCase{"x\ty", {"x", "y"}}));

TEST(CommaText, JoinQuotesWhatNeedsIt) {
  // An item that holds a blank or a quote is quoted, with inner quotes doubled. An empty item
  // between others is written as nothing, since the comma alone marks it.
  EXPECT_EQ(JoinCommaText({"Title", "Link", "Last access"}), "Title,Link,\"Last access\"");
  EXPECT_EQ(JoinCommaText({"a\"b", ""}), "\"a\"\"b\",");
  EXPECT_EQ(JoinCommaText({""}), "\"\"");  // a lone empty item survives the round trip
  EXPECT_EQ(SplitCommaText(JoinCommaText({""})), std::vector<std::string>{""});
  // No items give an empty string, which splits back to no items.
  EXPECT_EQ(JoinCommaText({}), "");
  const std::vector<std::string> items{"x y", "plain", "q\"uote", "c,omma"};
  // Items with blanks, quotes and commas come back unchanged after a join and a split.
  EXPECT_EQ(SplitCommaText(JoinCommaText(items)), items);
}

TEST(CommaText, InCommaListIgnoresCase) {
  EXPECT_TRUE(InCommaList("[Hot]", "news [hot] sport"));
  EXPECT_TRUE(InCommaList("two words", "x,\"TWO WORDS\""));
  // Items are compared whole, so "hot" does not match the item "[hot]".
  EXPECT_FALSE(InCommaList("hot", "news [hot]"));
  // An empty list holds no items.
  EXPECT_FALSE(InCommaList("x", ""));
}

}  // namespace
}  // namespace tessellink
