/*
 * Checks the text a client asks the service to sign for storage, and produces the signature.
 * ParseStringToSign splits the text into its lines and fields, and ParseRequestDate turns the date
 * field into Unix seconds with the calendar helpers. CheckStringToSign combines both with the
 * allowed methods, the user's own resource and the clock-skew limit. Signature computes the HMAC
 * and applies none of these checks itself.
 */
#include "accountd/request_signing.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "accountd/account_rules.h"

namespace tessellink::accountd {

namespace {

constexpr std::array<std::string_view, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view kVersionPrefix = "x-amz-meta-version:";

// Splits on '\n' alone and keeps a last piece even when it is empty, so "a\nb\n" gives three
// lines, the last one empty; a '\r' stays inside its line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `count` digits at `pos`.
std::optional<int> Digits(std::string_view text, size_t& pos, size_t count) {
  // Fails without moving pos when fewer than count characters remain or any of them is not a
  // digit.
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = text[pos + i];
    if (!IsDigit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  pos += count;
  return value;
}

bool Literal(std::string_view text, size_t& pos, std::string_view expected) {
  if (text.substr(pos, expected.size()) != expected) return false;
  pos += expected.size();
  return true;
}

template <size_t N>
std::optional<int> Name(std::string_view text, size_t& pos, const std::array<std::string_view, N>& names) {
  // substr clips at the end of the text, so fewer than three remaining characters never match; the
  // match is case-sensitive.
  std::string_view word = text.substr(pos, 3);
  for (size_t i = 0; i < N; ++i) {
    if (word == names[i]) {
      pos += 3;
      return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  // Counts years from March so the leap day falls at the end of a year; January and February
  // belong to the year before.
  year -= month <= 2;
  // Floors the division for negative years, so each era covers exactly 400 years, 146097 days.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  // Day of a year counted from March 1: March maps to 0 and January to 10, and (153*m+2)/5 gives
  // the days before month m of such a year.
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // Worked: 1970-01-01 gives year 1969, era 4, year_of_era 369, day_of_year 306, day_of_era
  // 135080, and 4*146097 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Called only with month 1 to 12, which the month-name lookup guarantees.
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool HasControlCharacter(std::string_view text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Tabs count too; and since lines are split on '\n' only, a '\r' left in any line makes the
    // whole text refused.
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

bool IsVersionNumber(std::string_view text) {
  // Takes an optional '-' and then 1 to 10 digits, so "-1" passes while "-" and "" do not.
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return false;
  for (char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<StringToSign> ParseStringToSign(std::string_view text) {
  std::vector<std::string_view> lines = SplitLines(text);
  // Five lines without the version line, six with it; a trailing line break leaves an empty last
  // line, which the empty-resource check below refuses.
  if (lines.size() != 5 && lines.size() != 6) return std::nullopt;
  for (std::string_view line : lines) {
    if (HasControlCharacter(line)) return std::nullopt;
  }
  if (!lines[1].empty()) return std::nullopt;  // the program never sends a Content-MD5
  StringToSign parts;
  parts.method = lines[0];
  parts.content_type = lines[2];
  parts.date = lines[3];
  if (lines.size() == 6) {
    std::string_view version = lines[4];
    if (version.substr(0, kVersionPrefix.size()) != kVersionPrefix) return std::nullopt;
    version.remove_prefix(kVersionPrefix.size());
    if (!IsVersionNumber(version)) return std::nullopt;
    parts.version = std::string(version);
  }
  // The resource is always the last line, whether or not a version line precedes it; the content
  // type may be empty.
  parts.resource = lines.back();
  if (parts.method.empty() || parts.resource.empty()) return std::nullopt;
  return parts;
}

std::optional<std::int64_t> ParseRequestDate(std::string_view text) {
  size_t pos = 0;
  auto weekday = Name(text, pos, kDayNames);
  if (!weekday || !Literal(text, pos, ", ")) return std::nullopt;
  // Peeks one character past the first digit so both "9 Dec" and "09 Dec" are read.
  size_t day_digits = pos + 1 < text.size() && IsDigit(text[pos + 1]) ? 2 : 1;
  auto day = Digits(text, pos, day_digits);
  if (!day || !Literal(text, pos, " ")) return std::nullopt;
  auto month = Name(text, pos, kMonthNames);
  if (!month || !Literal(text, pos, " ")) return std::nullopt;
  auto year = Digits(text, pos, 4);
  if (!year || !Literal(text, pos, " ")) return std::nullopt;
  auto hour = Digits(text, pos, 2);
  if (!hour || !Literal(text, pos, ":")) return std::nullopt;
  auto minute = Digits(text, pos, 2);
  if (!minute || !Literal(text, pos, ":")) return std::nullopt;
  auto second = Digits(text, pos, 2);
  if (!second || !Literal(text, pos, " ")) return std::nullopt;
  if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-')) return std::nullopt;
  int sign = text[pos] == '+' ? 1 : -1;
  ++pos;
  auto zone_hours = Digits(text, pos, 2);
  auto zone_minutes = zone_hours ? Digits(text, pos, 2) : std::nullopt;
  // Both zone parts are required and nothing may follow them.
  if (!zone_minutes || pos != text.size()) return std::nullopt;

  int month_number = *month + 1;
  // Range checks come after parsing: a leap day passes only in a leap year, so "29 Feb 2023"
  // fails; zone hours up to 14 are taken.
  if (*day < 1 || *day > DaysInMonth(*year, month_number) || *hour > 23 || *minute > 59 || *second > 59 ||
      *zone_hours > 14 || *zone_minutes > 59) {
    return std::nullopt;
  }
  std::int64_t days = DaysFromCivil(*year, month_number, *day);
  // 1970-01-01 was a Thursday.
  if (((days % 7) + 7 + 4) % 7 != *weekday) return std::nullopt;
  std::int64_t local = days * 86400 + *hour * 3600 + *minute * 60 + *second;
  // Subtracting the offset gives UTC: a local 16:22:05 at "+0800" yields 08:22:05 UTC.
  return local - sign * (*zone_hours * 3600 + *zone_minutes * 60);
}

std::string ResourceOf(std::string_view user) {
  std::string resource = "/";
  resource += kBucket;
  resource += '/';
  resource += user;
  resource += ".xbel";
  return resource;
}

SignCheck CheckStringToSign(std::string_view text, std::string_view user, std::int64_t now) {
  auto parts = ParseStringToSign(text);
  if (!parts) return SignCheck::kMalformed;
  auto date = ParseRequestDate(parts->date);
  if (!date) return SignCheck::kMalformed;
  // The order of checks decides the answer: a text that fails to parse is kMalformed even if its
  // method or resource would also be refused, and the date is compared with now last.
  if (parts->method != "GET" && parts->method != "PUT" && parts->method != "HEAD") return SignCheck::kNotAllowed;
  // Only a resource the service builds itself from a name that cannot reach past its own object.
  if (!IsUsableUserName(user) || parts->resource != ResourceOf(user)) return SignCheck::kNotAllowed;
  // Absolute difference, so a date up to 900 seconds ahead of or behind now is allowed, while 901
  // either way gives kDateOff.
  std::int64_t skew = *date > now ? *date - now : now - *date;
  if (skew > kMaxClockSkewSeconds) return SignCheck::kDateOff;
  return SignCheck::kAllowed;
}

std::string Signature(std::string_view secret_key, std::string_view text) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int mac_size = 0;
  // Throws rather than returning an empty signature when HMAC fails.
  if (!HMAC(EVP_sha1(), secret_key.data(), static_cast<int>(secret_key.size()),
            reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &mac_size)) {
    throw std::runtime_error("HMAC-SHA1 failed");
  }
  // Four characters per three MAC bytes rounded up, plus the terminating zero that EVP_EncodeBlock
  // writes: a 20-byte SHA-1 MAC gets a 29-byte buffer and 28 characters, and the resize drops the
  // zero.
  std::string base64(4 * ((mac_size + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), mac, static_cast<int>(mac_size));
  base64.resize(static_cast<size_t>(written));
  return base64;
}

}  // namespace tessellink::accountd
