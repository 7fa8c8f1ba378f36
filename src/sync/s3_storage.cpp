/*
 * Talks to the sync service: account requests go to pages under the base URL and answer with an
 * XML Msg that ReadReply turns into LastReply. Object reads and writes go to the storage host.
 * Each one is first signed by sending its string to sign through the login page, whose answer
 * carries the signature. PutObject, GetObject and GetObjectInfo follow one path: take the date,
 * call SignRequest, send the request with Date and Authorization headers, then either record ETag
 * and clear Errors or fill Errors. The version meta header from GET replies and HEAD header text
 * sets RemoteVersion and HasRemoteVersion. SetUploadCondition turns PutObject into a conditional
 * upload and decides when ConditionFailed is set.
 */
#include "sync/s3_storage.h"

#include <openssl/evp.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "common/text.h"
#include "net/proxy_settings.h"
#include "net/url_escape.h"
#include "settings/app_settings.h"
#include "settings/password_scramble.h"

namespace tessellink {

namespace {

// Pushed when signing fails and the service gave no reason.
constexpr const char* kCannotConnect = "Can not connect to the server.";
constexpr const char* kAuthenticationFailed = "Authentication failed.";
// An error body longer than this is not worth keeping whole in Errors.
constexpr size_t kMaxErrorBody = 64 * 1024;

// The resource as part of an address: characters that would end the path or
// change its meaning are escaped; the canonical resource itself stays as entered.
std::string ResourceForUrl(std::string_view resource) { return PercentEscape(resource, " #%?"); }

// A reason phrase of "OK" in any letter case is enough, whatever the status code; an empty phrase
// needs status 200 and an answer.
bool DownloadAnswered(const THttpReply& reply) {
  // A server that sends no reason phrase still says "200" plainly.
  return UpperCase(reply.statusText) == "OK" || (reply.statusText.empty() && reply.statusCode == 200 &&
                                                 reply.Answered());
}

// Stricter than a download: status 200 is always required, and the phrase must be exactly "OK"
// unless it is empty.
bool HeaderAnswered(const THttpReply& reply) {
  return reply.statusCode == 200 && (reply.statusText == "OK" || (reply.statusText.empty() && reply.Answered()));
}

// No CRLF is added after the last line; an empty list gives empty text.
std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

// Lowercase hex, two characters per digest byte. If the digest fails the result is empty, so the
// ETag fallback in PutObject would be two quotes.
std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

// Trims, then strips one pair of surrounding quotes. A single '"' stays as it is because it is
// shorter than two characters.
std::string_view Unquoted(std::string_view etag) {
  etag = Trim(etag);
  if (etag.size() >= 2 && etag.front() == '"' && etag.back() == '"') etag = etag.substr(1, etag.size() - 2);
  return etag;
}

std::string NotAnInteger(std::string_view text) {
  return "'" + std::string(text) + "' is not a valid integer value";
}

}  // namespace

// An empty body, one that does not parse, or one whose root is not Msg gives Result "FALSE" and
// the raw body as Desc, so callers can show the server's own text. A missing Result or Desc child
// reads as empty text.
TXMLMsgType ReadReply(std::string_view body) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed =
      body.empty() ? pugi::xml_parse_result()
                   : doc.load_buffer(body.data(), body.size(), pugi::parse_default, pugi::encoding_utf8);
  const pugi::xml_node root = doc.document_element();
  TXMLMsgType reply;
  if (body.empty() || !parsed || std::string_view(root.name()) != "Msg") {
    reply.Result = "FALSE";
    reply.Desc = std::string(body);
    return reply;
  }
  reply.Result = root.child("Result").text().get();
  reply.Desc = root.child("Desc").text().get();
  for (pugi::xml_node meta : root.children("Meta")) reply.Meta.emplace_back(meta.text().get());
  return reply;
}

// Every account request here sends this hex digest in place of the password.
std::string PasswordDigest(std::string_view password) { return Md5Hex(password); }

// Quotes and letter case are ignored: "\"ABC\"" matches abc. An empty tag never matches, not even
// another empty one.
bool SameETag(std::string_view a, std::string_view b) {
  const std::string_view x = Unquoted(a);
  const std::string_view y = Unquoted(b);
  return !x.empty() && AsciiLowerCase(x) == AsciiLowerCase(y);
}

std::string RequestDateText(TDateTime local, int utcOffsetMinutes) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const DateTimeFields f = DecodeDateTime(local);
  // Day 0, 1899-12-30, was a Saturday.
  const auto day = static_cast<int64_t>(EncodeDate(f.year, f.month, f.day).value_or(0));
  // EncodeDate counts days from 1899-12-30, a Saturday, so day 1 gives (1+6)%7 = 0, Sunday. The
  // second modulo keeps days before the epoch in 0..6.
  const int weekday = static_cast<int>(((day + 6) % 7 + 7) % 7);
  // The sign is written separately: -330 minutes becomes "-0530".
  const int offset = std::abs(utcOffsetMinutes);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[weekday], f.day,
                kMonths[f.month - 1], f.year, f.hour, f.minute, f.second, utcOffsetMinutes < 0 ? '-' : '+',
                offset / 60 % 100, offset % 60);
  return text;
}

std::string RequestDateTextNow() {
  const IClock& clock = Clock();
  const TDateTime local = clock.Now();
  // Zone offsets are whole minutes; the two readings may lie a moment apart.
  const int offsetMinutes = static_cast<int>(std::lround((local - clock.NowUtc()) * 1440));
  // The text is the local time with its own zone offset.
  return RequestDateText(local, offsetMinutes);
}

// One object per user: alice gives "alice.xbel".
std::string StorageKey(std::string_view userName) { return std::string(userName) + ".xbel"; }

TStorageEndpoint StorageEndpointFromSettings(const TXMLAppSettingType& settings) {
  const TXMLTesselsyncType sync = settings.Tesselsync();
  TStorageEndpoint endpoint;
  endpoint.baseUrl = sync.BaseUrl();
  endpoint.storageHost = sync.StorageUrl();
  endpoint.useSsl = sync.Usessl();
  endpoint.proxy = ProxyFromSettings(settings.Proxy());
  return endpoint;
}

TS3Storage::TS3Storage() = default;

// Keeps the scheme in step with the endpoint's SSL setting.
TS3Storage::TS3Storage(TStorageEndpoint endpoint) : endpoint_(std::move(endpoint)) {
  SetUseSsl(endpoint_.useSsl);
}

void TS3Storage::SetUseSsl(bool useSsl) { scheme_ = useSsl ? "https://" : "http://"; }

void TS3Storage::SetUploadCondition(TUploadCondition condition, std::string etag) {
  condition_ = condition;
  conditionETag_ = std::move(etag);
}

// Every request carries the endpoint's proxy, timeouts and CA file, and this object's Abort and
// OnStatus callbacks.
THttpRequest TS3Storage::NewRequest(std::string method, std::string url) const {
  THttpRequest request;
  request.method = std::move(method);
  request.url = std::move(url);
  request.proxy = endpoint_.proxy;
  request.connectTimeoutMs = endpoint_.connectTimeoutMs;
  request.idleTimeoutMs = endpoint_.idleTimeoutMs;
  request.caFile = endpoint_.caFile;
  request.abort = Abort;
  request.onStatus = OnStatus;
  return request;
}

std::string TS3Storage::StorageUrl(std::string_view resource) const {
  return scheme_ + endpoint_.storageHost + ResourceForUrl(resource);
}

// Lines are method, an empty line, content type, date, the version meta header only when version_
// is set, then the resource. A GET gives "GET\n\n\n" + date + "\n" + resource. PutObject sends the
// version header under the same condition, so the two stay matched.
std::string TS3Storage::StringToSign(std::string_view method, std::string_view contentType, std::string_view date,
                                     std::string_view resource) const {
  std::string s;
  s.append(method).append("\n\n").append(contentType).append("\n").append(date).append("\n");
  if (!version_.empty()) s.append(kVersionMetaHeader).append(":").append(version_).append("\n");
  s.append(resource);
  return s;
}

bool TS3Storage::AccountRequest(std::string_view path,
                                const std::vector<std::pair<const char*, std::string>>& query) {
  // Query values are escaped one by one; the first is joined with '?' and the rest with '&'.
  std::string url = EscapeUrl(endpoint_.baseUrl + std::string(path));
  char separator = '?';
  for (const auto& [key, value] : query) {
    url.append(1, separator).append(key).append("=").append(EscapeQueryValue(value));
    separator = '&';
  }
  const THttpReply reply = THttpClient().Execute(NewRequest("GET", std::move(url)));
  // Without an answer the body is empty, which reads as a failure with empty Desc.
  LastReply = ReadReply(reply.body);
  // LastReply is replaced on every call, and RefusalText reads it afterwards.
  return LastReply.Succeeded();
}

bool TS3Storage::Login(std::string_view user, std::string_view password) {
  return AccountRequest("bmkuserlogin.php", {{"UserName", std::string(user)}, {"Password", PasswordDigest(password)}});
}

bool TS3Storage::Register(std::string_view user, std::string_view password, std::string_view email) {
  return AccountRequest("test.php", {{"UserName", std::string(user)},
                                     {"Password", PasswordDigest(password)},
                                     {"EMail", std::string(email)}});
}

bool TS3Storage::ChangePassword(std::string_view user, std::string_view oldPassword, std::string_view newPassword) {
  return AccountRequest("tochangepwd.php", {{"UserName", std::string(user)},
                                            {"OldPassword", PasswordDigest(oldPassword)},
                                            {"NewPassword", PasswordDigest(newPassword)}});
}

std::string TS3Storage::SignRequest(std::string_view method, std::string_view contentType, std::string_view date,
                                    std::string_view resource) {
  const std::string toSign = StringToSign(method, contentType, date, resource);
  // Signing reuses the login page with an extra Auth parameter, so UserName and Password must be
  // set before any object request. The signature comes back percent-escaped in Desc.
  const bool ok = AccountRequest("bmkuserlogin.php", {{"UserName", UserName},
                                                      {"Password", PasswordDigest(Password)},
                                                      {"Auth", toSign}});
  // An "OK" without a signature could only produce a request the storage refuses.
  if (ok && !LastReply.Desc.empty())
    return "Authorization: AWS " + accessKeyId_ + ":" + PercentDecode(LastReply.Desc);
  // The service's reason on a refusal, otherwise the connection message; each caller then adds
  // kAuthenticationFailed as well.
  Errors.push_back(!ok && !LastReply.Desc.empty() ? LastReply.Desc : kCannotConnect);
  return {};
}

void TS3Storage::RecordRefusal(const THttpReply& reply, std::string_view body, const char* shortBodyText) {
  // A body under three bytes appends the prefix and status, e.g. "Upload Error, return code
  // is:403". A longer body replaces all of Errors with its lines, which drops the messages added
  // so far.
  if (body.size() < 3) {
    Errors.push_back(shortBodyText + std::to_string(reply.statusCode));
  } else {
    Errors = SplitLines(body);
  }
}

bool TS3Storage::PutObject(std::string_view bucket, std::string_view key, bool octetStream, std::string_view data) {
  const std::string resource = "/" + std::string(bucket) + "/" + std::string(key);
  const std::string date = RequestDateTextNow();
  const std::string contentType = octetStream ? "binary/octet-stream" : "text/html";
  const std::string authorization = SignRequest("PUT", contentType, date, resource);
  if (authorization.empty()) {
    Errors.push_back(kAuthenticationFailed);
    return false;
  }
  // Cleared first so that a failed request leaves no ETag.
  ETag.clear();
  THttpRequest request = NewRequest("PUT", StorageUrl(resource));
  request.headers = {"Content-Type: " + contentType, "Date: " + date, authorization};
  if (!version_.empty()) request.headers.push_back("X-Amz-Meta-Version:" + version_);
  // Conditions are not part of the string to sign.
  const bool conditional = condition_ == TUploadCondition::ObjectMissing ||
                           (condition_ == TUploadCondition::ObjectMatches && !conditionETag_.empty());
  // With ObjectMatches but no ETag, no condition header is sent and a failure never counts as a
  // failed condition.
  if (condition_ == TUploadCondition::ObjectMissing) request.headers.push_back("If-None-Match: *");
  if (conditional && condition_ == TUploadCondition::ObjectMatches)
    request.headers.push_back("If-Match: " + conditionETag_);
  request.body = std::string(data);
  // Reset on each attempt, so it describes only this upload.
  ConditionFailed = false;
  const THttpReply reply = THttpClient().Execute(request);
  // Only the storage's own 2xx says the object was stored; bytes sent prove nothing.
  if (reply.Answered() && reply.statusCode >= 200 && reply.statusCode < 300) {
    // A single-part upload's ETag is the MD5 of its body where the storage sends none.
    ETag = HeaderValue(reply, "ETag").value_or("\"" + Md5Hex(data) + "\"");
    // A success also clears messages left by earlier calls.
    Errors.clear();
    return true;
  }
  // 412: the condition did not hold; 409: S3 saw another conditional upload
  // of the object at the same moment; 404: the object to match is gone.
  ConditionFailed = conditional && reply.Answered() &&
                    (reply.statusCode == 412 || reply.statusCode == 409 ||
                     (reply.statusCode == 404 && condition_ == TUploadCondition::ObjectMatches));
  RecordRefusal(reply, reply.body, "Upload Error, return code is:");
  return false;
}

bool TS3Storage::GetObject(std::string_view bucket, std::string_view key, std::string& output) {
  std::string body;
  // Chunks gather in a local buffer and reach output only on success, so a failed download leaves
  // output untouched. Output is appended to, not replaced.
  const bool ok = GetObject(bucket, key, [&body](std::string_view chunk) {
    body.append(chunk);
    return true;
  });
  if (ok) output += body;
  return ok;
}

bool TS3Storage::GetObject(std::string_view bucket, std::string_view key, const TStorageSink& sink) {
  const std::string resource = "/" + std::string(bucket) + "/" + std::string(key);
  const std::string date = RequestDateTextNow();
  const std::string authorization = SignRequest("GET", "", date, resource);
  if (authorization.empty()) {
    Errors.push_back(kAuthenticationFailed);
    return false;
  }
  ETag.clear();
  THttpRequest request = NewRequest("GET", StorageUrl(resource));
  // Expires repeats the date. The empty content type matches the one that was signed.
  request.headers = {"Date:" + date, "Expires:" + date, authorization};
  std::string errorBody;
  // The caller's sink gets chunks only while the head looks answered. Otherwise at most
  // kMaxErrorBody bytes are kept for RecordRefusal, and returning true keeps the transfer going.
  request.bodySink = [&](const THttpReply& head, std::string_view chunk) {
    if (DownloadAnswered(head)) return sink(chunk);
    if (errorBody.size() < kMaxErrorBody) errorBody.append(chunk.substr(0, kMaxErrorBody - errorBody.size()));
    return true;
  };
  const THttpReply reply = THttpClient().Execute(request);
  if (DownloadAnswered(reply)) {
    // The version of what was read, which may be newer than a header request saw before.
    ETag = HeaderValue(reply, "ETag").value_or("");
    if (const auto version = HeaderValue(reply, kVersionMetaHeader)) {
      // A version that is not an integer is ignored here, unlike in ScanHeaderText.
      if (const auto value = ParseInteger(*version)) {
        RemoteVersion = *value;
        HasRemoteVersion = true;
      }
    }
    Errors.clear();
    return true;
  }
  RecordRefusal(reply, errorBody, "Download Error, return code is:");
  return false;
}

std::string TS3Storage::GetObjectInfo(std::string_view bucket, std::string_view key) {
  const std::string resource = "/" + std::string(bucket) + "/" + std::string(key);
  const std::string date = RequestDateTextNow();
  const std::string authorization = SignRequest("HEAD", "", date, resource);
  if (authorization.empty()) {
    Errors.push_back(kAuthenticationFailed);
    return {};
  }
  ETag.clear();
  THttpRequest request = NewRequest("HEAD", StorageUrl(resource));
  request.headers = {"Date:" + date, authorization};
  const THttpReply reply = THttpClient().Execute(request);
  std::string headerText;
  if (HeaderAnswered(reply)) {
    // The header lines are joined so that ScanHeaderText and the caller read one text.
    headerText = JoinCrLf(reply.headers);
    ETag = HeaderValue(reply, "ETag").value_or("");
    Errors.clear();
  } else if (reply.statusCode == 404) {
    // A missing object is not an error: Errors stay as they were, and kFileMissing goes through
    // ScanHeaderText like any header text.
    headerText = kFileMissing;
  } else if (!reply.body.empty()) {
    Errors = SplitLines(reply.body);
  } else {
    // With no body, the reason phrase alone is added.
    Errors.push_back(reply.statusText);
  }
  ScanHeaderText(headerText);
  return headerText;
}

void TS3Storage::ScanHeaderText(std::string_view headerText) {
  // A line matches when it contains the header name anywhere, and the value is what remains after
  // removing "name:". Text that does not parse adds a message such as "'abc' is not a valid
  // integer value" and stops the scan, so later lines are not read.
  for (const std::string& line : SplitLines(headerText)) {
    if (line.find(kVersionMetaHeader) != std::string::npos) {
      const std::string value = ReplaceAll(line, std::string(kVersionMetaHeader) + ":", "");
      const auto version = ParseInteger(value);
      if (!version) {
        Errors.push_back(NotAnInteger(value));
        return;
      }
      RemoteVersion = *version;
      HasRemoteVersion = true;
    } else if (line.find("Content-Length") != std::string::npos) {
      const std::string value = ReplaceAll(line, "Content-Length:", "");
      const auto length = ParseInteger(value);
      if (!length) {
        Errors.push_back(NotAnInteger(value));
        return;
      }
      ContentLength = *length;
    }
  }
}

}  // namespace tessellink
