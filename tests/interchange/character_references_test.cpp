// Character references against lists made apart from the decoder: the HTML
// 4.01 entity sets (the W3C DTDs' "HTMLlat1", "HTMLspecial" and "HTMLsymbol",
// plus "apos") and the Windows-1252 code page, so that a wrong or missing
// entry in the decoder's tables shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "interchange/html_tokenizer.h"

namespace tessellink {
namespace {

// Encodes one code point as UTF-8, the form the decoder's output is compared in. The branch is
// chosen by size: 0xE9 (eacute) is below 0x800, so it becomes two bytes, 0xC0|(0xE9>>6) = 0xC3 and
// 0x80|(0xE9&0x3F) = 0xA9.
std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // Three bytes cover the rest of the Basic Multilingual Plane: 0x20AC (euro) gives 0xE2, 0x82,
    // 0xAC. Every code passed in from this file's tables is at most 0x2122, so these tests never
    // reach the four-byte branch below.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Pairs an entity name, written without '&' and ';', with the code point it must decode to.
struct Named {
  const char* name;
  char32_t code;
};

// Decoded: the whole Latin-1 and special sets, "apos", and the four symbols
// bookmark titles use (fnof, bull, hellip, trade): 133 names.
constexpr Named kDecoded[] = {
    {"AElig", 0xC6}, {"Aacute", 0xC1}, {"Acirc", 0xC2}, {"Agrave", 0xC0}, {"Aring", 0xC5}, {"Atilde", 0xC3},
    {"Auml", 0xC4}, {"Ccedil", 0xC7}, {"Dagger", 0x2021}, {"ETH", 0xD0}, {"Eacute", 0xC9}, {"Ecirc", 0xCA},
    {"Egrave", 0xC8}, {"Euml", 0xCB}, {"Iacute", 0xCD}, {"Icirc", 0xCE}, {"Igrave", 0xCC}, {"Iuml", 0xCF},
    {"Ntilde", 0xD1}, {"OElig", 0x152}, {"Oacute", 0xD3}, {"Ocirc", 0xD4}, {"Ograve", 0xD2}, {"Oslash", 0xD8},
    {"Otilde", 0xD5}, {"Ouml", 0xD6}, {"Scaron", 0x160}, {"THORN", 0xDE}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},
    {"Ugrave", 0xD9}, {"Uuml", 0xDC}, {"Yacute", 0xDD}, {"Yuml", 0x178}, {"aacute", 0xE1}, {"acirc", 0xE2},
    {"acute", 0xB4}, {"aelig", 0xE6}, {"agrave", 0xE0}, {"amp", 0x26}, {"apos", 0x27}, {"aring", 0xE5},
    {"atilde", 0xE3}, {"auml", 0xE4}, {"bdquo", 0x201E}, {"brvbar", 0xA6}, {"bull", 0x2022}, {"ccedil", 0xE7},
    {"cedil", 0xB8}, {"cent", 0xA2}, {"circ", 0x2C6}, {"copy", 0xA9}, {"curren", 0xA4}, {"dagger", 0x2020},
    {"deg", 0xB0}, {"divide", 0xF7}, {"eacute", 0xE9}, {"ecirc", 0xEA}, {"egrave", 0xE8}, {"emsp", 0x2003},
    {"ensp", 0x2002}, {"eth", 0xF0}, {"euml", 0xEB}, {"euro", 0x20AC}, {"fnof", 0x192}, {"frac12", 0xBD},
    {"frac14", 0xBC}, {"frac34", 0xBE}, {"gt", 0x3E}, {"hellip", 0x2026}, {"iacute", 0xED}, {"icirc", 0xEE},
    {"iexcl", 0xA1}, {"igrave", 0xEC}, {"iquest", 0xBF}, {"iuml", 0xEF}, {"laquo", 0xAB}, {"ldquo", 0x201C},
    {"lrm", 0x200E}, {"lsaquo", 0x2039}, {"lsquo", 0x2018}, {"lt", 0x3C}, {"macr", 0xAF}, {"mdash", 0x2014},
    {"micro", 0xB5}, {"middot", 0xB7}, {"nbsp", 0xA0}, {"ndash", 0x2013}, {"not", 0xAC}, {"ntilde", 0xF1},
    {"oacute", 0xF3}, {"ocirc", 0xF4}, {"oelig", 0x153}, {"ograve", 0xF2}, {"ordf", 0xAA}, {"ordm", 0xBA},
    {"oslash", 0xF8}, {"otilde", 0xF5}, {"ouml", 0xF6}, {"para", 0xB6}, {"permil", 0x2030}, {"plusmn", 0xB1},
    {"pound", 0xA3}, {"quot", 0x22}, {"raquo", 0xBB}, {"rdquo", 0x201D}, {"reg", 0xAE}, {"rlm", 0x200F},
    {"rsaquo", 0x203A}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"scaron", 0x161}, {"sect", 0xA7}, {"shy", 0xAD},
    {"sup1", 0xB9}, {"sup2", 0xB2}, {"sup3", 0xB3}, {"szlig", 0xDF}, {"thinsp", 0x2009}, {"thorn", 0xFE},
    {"tilde", 0x2DC}, {"times", 0xD7}, {"trade", 0x2122}, {"uacute", 0xFA}, {"ucirc", 0xFB}, {"ugrave", 0xF9},
    {"uml", 0xA8}, {"uuml", 0xFC}, {"yacute", 0xFD}, {"yen", 0xA5}, {"yuml", 0xFF}, {"zwj", 0x200D},
    {"zwnj", 0x200C},
};

// The rest of the symbol set (Greek letters, arrows, mathematical signs) is
// left as written.
constexpr const char* kLeftAsWritten[] = {
    "Alpha", "Beta", "Chi", "Delta", "Epsilon", "Eta", "Gamma", "Iota", "Kappa", "Lambda", "Mu", "Nu", "Omega",
    "Omicron", "Phi", "Pi", "Prime", "Psi", "Rho", "Sigma", "Tau", "Theta", "Upsilon", "Xi", "Zeta", "alefsym",
    "alpha", "and", "ang", "asymp", "beta", "cap", "chi", "clubs", "cong", "crarr", "cup", "dArr", "darr", "delta",
    "diams", "empty", "epsilon", "equiv", "eta", "exist", "forall", "frasl", "gamma", "ge", "hArr", "harr",
    "hearts", "image", "infin", "int", "iota", "isin", "kappa", "lArr", "lambda", "lang", "larr", "lceil", "le",
    "lfloor", "lowast", "loz", "minus", "mu", "nabla", "ne", "ni", "notin", "nsub", "nu", "oline", "omega",
    "omicron", "oplus", "or", "otimes", "part", "perp", "phi", "pi", "piv", "prime", "prod", "prop", "psi", "rArr",
    "radic", "rang", "rarr", "rceil", "real", "rfloor", "rho", "sdot", "sigma", "sigmaf", "sim", "spades", "sub",
    "sube", "sum", "sup", "supe", "tau", "there4", "theta", "thetasym", "uArr", "uarr", "upsih", "upsilon",
    "weierp", "xi", "zeta",
};

TEST(CharacterReferences, EveryNamedReferenceOfTheHtml4SetsDecodesToItsCharacterOrStays) {
  // The two lists together must hold all 253 names: 133 decoded and 120 left as written. The build
  // stops if an entry is added to or dropped from either list without the total being kept.
  static_assert(std::size(kDecoded) + std::size(kLeftAsWritten) == 253);
  for (const Named& n : kDecoded) {
    const std::string ref = "&" + std::string(n.name) + ";";
    // A reference standing alone must become exactly its character's UTF-8 bytes.
    EXPECT_EQ(DecodeCharacterReferences(ref), Utf8(n.code)) << ref;
    // Doubling the reference between letters checks that the decoder consumes exactly the
    // reference and resumes after the semicolon. For example, "a&amp;&amp;b" must give "a&&b".
    EXPECT_EQ(DecodeCharacterReferences("a" + ref + ref + "b"), "a" + Utf8(n.code) + Utf8(n.code) + "b") << ref;
    // Drops the final semicolon, so "&amp;" becomes "&amp".
    const std::string unended = ref.substr(0, ref.size() - 1);
    // Without its semicolon, a name must come back unchanged rather than being decoded.
    EXPECT_EQ(DecodeCharacterReferences(unended), unended);
  }
  for (const char* name : kLeftAsWritten) {
    const std::string ref = "&" + std::string(name) + ";";
    // Names outside the decoded set must come back whole, ampersand and semicolon included.
    EXPECT_EQ(DecodeCharacterReferences(ref), ref);
  }
}

// Numeric references 128-159 name C1 controls, which old pages used for the
// Windows-1252 characters; the five positions the code page leaves empty
// (0 here) stay as written.
constexpr struct {
  // The number written in the numeric reference, one of 0x80 through 0x9F.
  unsigned value;
  // The character that the reference must become, or 0 where the reference must stay as written.
  char32_t code;
} kWindows1252[] = {
    {0x80, 0x20AC}, {0x81, 0x0000}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
    {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152}, {0x8D, 0x0000},
    {0x8E, 0x017D}, {0x8F, 0x0000}, {0x90, 0x0000}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D},
    {0x95, 0x2022}, {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9D, 0x0000}, {0x9E, 0x017E}, {0x9F, 0x0178},
};

TEST(CharacterReferences, NumericReferences128To159AreReadAsWindows1252) {
  // 32 entries cover every value from 128 to 159.
  static_assert(std::size(kWindows1252) == 32);
  for (const auto& w : kWindows1252) {
    char hex[16];
    // Builds the hexadecimal spelling with uppercase digits, so 0x9F gives "&#x9F;".
    std::snprintf(hex, sizeof hex, "&#x%X;", w.value);
    // Each value is tried in both spellings: 0x80 is tested as "&#128;" and as "&#x80;".
    for (const std::string& ref : {"&#" + std::to_string(w.value) + ";", std::string(hex)}) {
      // A 0 code marks a position the code page leaves empty, where the reference itself is the
      // expected output.
      const std::string expected = w.code == 0 ? ref : Utf8(w.code);
      // Brackets around the reference check that neighbouring text survives. For example,
      // "<&#150;>" must give "<" plus U+2013 plus ">", since 150 is 0x96, which maps to 0x2013.
      EXPECT_EQ(DecodeCharacterReferences("<" + ref + ">"), "<" + expected + ">") << ref;
    }
  }
}

}  // namespace
}  // namespace tessellink
