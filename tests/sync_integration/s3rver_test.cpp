// The local S3 storage the synchronisation tests run against: requests signed the way the program
// signs them (signature version 2 over a "Date" header) are served, bad ones refused, and a second,
// independent S3 client (s3cmd) reads what was stored.

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_support.h"
#include "sync_integration/s3rver_process.h"

namespace tessellink::test {
namespace {

const std::string kAccessKeyId = "KQ7TWX3ZLM4NBV2HDC9R";
const std::string kSecretKey = "wJalrXUtnFEMI/K7MDENG+bPxRfiCYzEXAMPLEKEY";
const std::string kResource = "/corvane_bmk/user.xbel";

// "Tue, 9 Dec 2008 16:22:05 +0800": the moment `when`, written in the zone `offset_minutes` east of UTC.
std::string RequestDate(std::time_t when, int offset_minutes) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t shifted = when + offset_minutes * 60;
  std::tm t{};
  gmtime_r(&shifted, &t);
  int offset = offset_minutes < 0 ? -offset_minutes : offset_minutes;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[t.tm_wday], t.tm_mday,
                kMonths[t.tm_mon], t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, offset_minutes < 0 ? '-' : '+',
                offset / 60, offset % 60);
  return text;
}

std::string StringToSign(const std::string& method, const std::string& content_type, const std::string& date,
                         const std::string& version, const std::string& resource) {
  std::string text = method + "\n\n" + content_type + "\n" + date + "\n";
  if (!version.empty()) text += "x-amz-meta-version:" + version + "\n";
  return text + resource;
}

// Base64 of HMAC-SHA1(secret, text), the signature S3 expects.
std::string Sign(const std::string& secret, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), digest, &length);
  std::string base64(4 * ((length + 2) / 3) + 1, '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest, static_cast<int>(length));
  base64.resize(static_cast<size_t>(written));
  return base64;
}

// One storage request as the program sends it.
struct Request {
  std::string method;
  std::string resource = kResource;
  std::string version{};
  std::time_t when = std::time(nullptr);
  int offset_minutes = 8 * 60;
  std::string key_id = kAccessKeyId;
  std::string secret = kSecretKey;
  std::string signed_version{};   // when set, the version the signature covers instead of `version`
  std::string signed_resource{};  // when set, the resource the signature covers instead of `resource`
};

const std::string kContentType = "binary/octet-stream";

httplib::Result Send(httplib::Client& client, const Request& request, const std::string& body = {}) {
  const std::string content_type = request.method == "PUT" ? kContentType : "";
  const std::string date = RequestDate(request.when, request.offset_minutes);
  const std::string& version = request.signed_version.empty() ? request.version : request.signed_version;
  const std::string& resource = request.signed_resource.empty() ? request.resource : request.signed_resource;
  httplib::Headers headers{
      {"Date", date},
      {"Authorization", "AWS " + request.key_id + ":" +
                            Sign(request.secret, StringToSign(request.method, content_type, date, version, resource))}};
  if (!request.version.empty()) headers.emplace("X-Amz-Meta-Version", request.version);
  if (request.method == "PUT") return client.Put(request.resource, headers, body, content_type);
  if (request.method == "HEAD") return client.Head(request.resource, headers);
  return client.Get(request.resource, headers);
}

// What the program stores: zlib output, so every byte value, line breaks and NULs included.
std::string BinaryBody() {
  std::string body("x\x9c\0\r\n", 5);
  for (int i = 0; i < 3000; ++i) body += static_cast<char>((i * 131 + 7) & 0xff);
  return body;
}

class S3rverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string missing = MissingS3rverTools(/*need_s3cmd=*/true);
    ASSERT_TRUE(missing.empty()) << missing;
    server_ = std::make_unique<S3rverProcess>(dir_.path(), kAccessKeyId, kSecretKey);
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
  }

  TempDir dir_;
  std::unique_ptr<S3rverProcess> server_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(S3rverTest, ServesRequestsSignedOverTheDateHeader) {
  const std::string body = BinaryBody();

  // Each request in another zone: the date line is signed as sent, and the offset is honoured.
  auto put = Send(*client_, {.method = "PUT", .version = "17", .offset_minutes = 8 * 60}, body);
  ASSERT_TRUE(put) << httplib::to_string(put.error());
  ASSERT_EQ(put->status, 200) << put->body << "\n" << server_->Log();

  auto head = Send(*client_, {.method = "HEAD", .offset_minutes = -(5 * 60 + 30)});
  ASSERT_TRUE(head) << httplib::to_string(head.error());
  ASSERT_EQ(head->status, 200) << server_->Log();
  EXPECT_EQ(head->get_header_value("x-amz-meta-version"), "17");
  EXPECT_EQ(head->get_header_value("Content-Length"), std::to_string(body.size()));

  auto get = Send(*client_, {.method = "GET", .offset_minutes = 0});
  ASSERT_TRUE(get) << httplib::to_string(get.error());
  ASSERT_EQ(get->status, 200) << get->body;
  EXPECT_EQ(get->body, body);
  EXPECT_EQ(get->get_header_value("x-amz-meta-version"), "17");

  // A new upload replaces body and version.
  auto replace = Send(*client_, {.method = "PUT", .version = "18"}, "second");
  ASSERT_TRUE(replace);
  ASSERT_EQ(replace->status, 200) << replace->body;
  auto again = Send(*client_, {.method = "GET"});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, "second");
  EXPECT_EQ(again->get_header_value("x-amz-meta-version"), "18");

  auto missing = Send(*client_, {.method = "HEAD", .resource = "/corvane_bmk/nobody.xbel"});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(S3rverTest, RefusesRequestsThatAreNotProperlySigned) {
  const std::time_t now = std::time(nullptr);
  struct Case {
    const char* name;
    Request request;
    const char* code;
  } cases[] = {
      {"wrong secret", {.method = "PUT", .version = "1", .secret = "not-the-secret"}, "SignatureDoesNotMatch"},
      {"version not the signed one", {.method = "PUT", .version = "9", .signed_version = "1"}, "SignatureDoesNotMatch"},
      {"signed for another object",
       {.method = "PUT", .resource = "/corvane_bmk/other.xbel", .signed_resource = kResource},
       "SignatureDoesNotMatch"},
      {"date 20 minutes behind", {.method = "PUT", .version = "1", .when = now - 20 * 60}, "RequestTimeTooSkewed"},
      {"date 20 minutes ahead", {.method = "PUT", .version = "1", .when = now + 20 * 60}, "RequestTimeTooSkewed"},
      {"s3rver's built-in key", {.method = "PUT", .key_id = "S3RVER", .secret = "S3RVER"}, "InvalidAccessKeyId"},
      {"unknown key id", {.method = "GET", .key_id = "AKIAIOSFODNN7EXAMPLE"}, "InvalidAccessKeyId"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = Send(*client_, c.request, "refused");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, 403) << result->body;
    EXPECT_NE(result->body.find(c.code), std::string::npos) << result->body;
  }

  // The bucket is private: unsigned requests are refused.
  auto unsigned_put = client_->Put(kResource, "refused", kContentType);
  ASSERT_TRUE(unsigned_put);
  EXPECT_EQ(unsigned_put->status, 403);
  auto unsigned_get = client_->Get(kResource);
  ASSERT_TRUE(unsigned_get);
  EXPECT_EQ(unsigned_get->status, 403);
  EXPECT_NE(unsigned_get->body.find("AccessDenied"), std::string::npos) << unsigned_get->body;

  // None of the refused uploads stored anything.
  for (const char* resource : {"/corvane_bmk/user.xbel", "/corvane_bmk/other.xbel"}) {
    auto head = Send(*client_, {.method = "HEAD", .resource = resource});
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 404) << resource;
  }
}

TEST_F(S3rverTest, S3cmdReadsWhatTheProgramStored) {
  const std::string body = BinaryBody();
  auto put = Send(*client_, {.method = "PUT", .version = "3"}, body);
  ASSERT_TRUE(put);
  ASSERT_EQ(put->status, 200) << put->body;

  const auto config = dir_ / "s3cmd.cfg";
  WriteFile(config, "[default]\n"
                    "access_key = " + kAccessKeyId + "\n"
                    "secret_key = " + kSecretKey + "\n"
                    "host_base = " + server_->host_and_port() + "\n"
                    "host_bucket = " + server_->host_and_port() + "\n"
                    "use_https = False\n"
                    "signature_v2 = True\n"
                    "proxy_host = \n");
  const auto downloaded = dir_ / "downloaded.xbel";
  ChildProcess s3cmd({"s3cmd", "--config", config.string(), "--signature-v2", "--no-progress", "get", "--force",
                      std::string("s3://") + kStorageBucket + "/user.xbel", downloaded.string()},
                     dir_ / "s3cmd.err");
  std::optional<int> status = s3cmd.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(status) << "s3cmd did not finish";
  const std::string report = s3cmd.Output() + ReadFile(dir_ / "s3cmd.err") + "\nstorage log:\n" + server_->Log();
  ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << report;
  EXPECT_EQ(ReadFile(downloaded), body) << report;
}

// The launcher itself: bad options, and an s3rver whose source the date patch no longer fits.
TEST(S3rverLauncher, RefusesToStartWhenItCannotDoItsJob) {
  std::string missing = MissingS3rverTools();
  ASSERT_TRUE(missing.empty()) << missing;
  TempDir dir;
  WriteFile(dir / "empty.key", "\n");
  WriteFile(dir / "good.key", "secret\n");

  // A copy of s3rver in which the signature check already sets the date line, as a fixed release would.
  const auto copy = dir / "changed";
  std::filesystem::create_directories(copy / "node_modules");
  std::filesystem::copy(S3rverToolDir() / "launch.js", copy / "launch.js");
  std::filesystem::copy(S3rverToolDir() / "node_modules" / "s3rver", copy / "node_modules" / "s3rver",
                        std::filesystem::copy_options::recursive);
  const auto auth = copy / "node_modules" / "s3rver" / "lib" / "middleware" / "authentication.js";
  std::string source = ReadFile(auth);
  const std::string assignment = "      ({ signature, signatureProvided } = result);\n";
  size_t at = source.find(assignment + "    } else if (mechanisms.queryV2) {");
  ASSERT_NE(at, std::string::npos) << "the installed s3rver is not the expected one";
  source.insert(at + assignment.size(), "      canonicalRequest.timestamp = result.timestamp;\n");
  WriteFile(auth, source);

  const std::string launcher = (S3rverToolDir() / "launch.js").string();
  const std::string storage = (dir / "storage").string();
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string message;
  } cases[] = {
      {{"node", launcher}, 2, "--directory is required"},
      {{"node", launcher, "--directory", storage, "--port", "http"}, 2, "--port needs a number"},
      {{"node", launcher, "--directory", storage, "--access-key-id", kAccessKeyId}, 2, "go together"},
      {{"node", launcher, "--directory", storage, "--access-key-id", kAccessKeyId, "--secret-key-file",
        (dir / "empty.key").string()},
       1,
       "is empty"},
      {{"node", launcher, "--directory", storage, "--access-key-id", kAccessKeyId, "--secret-key-file",
        (dir / "missing.key").string()},
       1,
       "cannot read the secret key file"},
      {{"node", (copy / "launch.js").string(), "--directory", storage, "--access-key-id", kAccessKeyId,
        "--secret-key-file", (dir / "good.key").string()},
       1,
       "no longer matches the signature V2 date patch"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.arguments.back());
    ChildProcess launch(c.arguments, dir / "launch.err");
    std::optional<int> status = launch.Wait(std::chrono::seconds(30));
    ASSERT_TRUE(status) << "the launcher kept running: " << launch.Output();
    const std::string errors = ReadFile(dir / "launch.err");
    ASSERT_TRUE(WIFEXITED(*status)) << *status;
    EXPECT_EQ(WEXITSTATUS(*status), c.exit_code) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_EQ(launch.Output().find("listening on"), std::string::npos);
  }
}

}  // namespace
}  // namespace tessellink::test
