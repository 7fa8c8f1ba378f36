/*
 * Answers the account requests (log in and sign, register, change password, password reminder)
 * from a decoded query, using AccountStore for the accounts and password_hash and request_signing
 * for digests and signatures. Each request first fills an Outcome with the user and action for the
 * log line, then runs its checks inside Guarded, so a thrown store or crypto error becomes the
 * kServiceFailed reply. Login and ChangePassword both go through Authenticate before touching
 * anything else.
 */
#include "accountd/account_service.h"

#include <chrono>
#include <exception>

#include "accountd/account_rules.h"
#include "accountd/request_signing.h"

namespace tessellink::accountd {

namespace {

std::string ValueOf(const QueryValues& query, const char* key) {
  auto it = query.find(key);
  return it == query.end() ? std::string() : it->second;
}

// Store and crypto failures end as a reply, never as an exception into the server.
template <typename Body>
Outcome Guarded(Outcome outcome, Body body) {
  try {
    outcome.reply = body();
  } catch (const std::exception& error) {
    outcome.reply = Failure(std::string(kServiceFailed));
    outcome.action += " (error: " + std::string(error.what()) + ")";
  }
  return outcome;
}

}  // namespace

AccountService::AccountService(AccountStore& store, ServiceConfig config)
    : store_(store), config_(std::move(config)) {}

std::int64_t AccountService::Now() const {
  // A configured clock wins; otherwise Unix seconds from the system clock.
  if (config_.now) return config_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool AccountService::Authenticate(const std::string& user, const std::string& digest) {
  // An empty or unknown name still calls SpendVerificationTime with the configured iterations
  // before answering false, giving the same reply as a wrong digest.
  auto account = user.empty() ? std::nullopt : store_.Find(user);
  if (!account) {
    SpendVerificationTime(config_.iterations);
    return false;
  }
  return VerifyDigest(digest, account->password);
}

Outcome AccountService::Login(const QueryValues& query) {
  Outcome outcome;
  outcome.user = ValueOf(query, "UserName");
  auto auth = query.find("Auth");
  // The action is built before the checks and only for the log: "sign GET with version" when the
  // Auth text parses, plain "sign" when it does not.
  outcome.action = auth == query.end() ? "login" : "sign";
  if (auth != query.end()) {
    auto parts = ParseStringToSign(auth->second);
    if (parts) outcome.action += " " + parts->method + (parts->version ? " with version" : "");
  }
  return Guarded(std::move(outcome), [&]() -> Reply {
    std::string user = ValueOf(query, "UserName");
    // An empty name skips this rule and fails in Authenticate with kWrongLogin instead.
    if (!user.empty() && !IsUsableUserName(user)) return Failure(std::string(kNameNotAllowed));
    if (!Authenticate(user, ValueOf(query, "Password"))) return Failure(std::string(kWrongLogin));
    if (auth == query.end()) return Success("Login success.");
    // Only an authenticated user gets here; CheckStringToSign alone decides whether the Auth text
    // is signed for this user at this time.
    switch (CheckStringToSign(auth->second, user, Now())) {
      case SignCheck::kAllowed: return Success(PercentEncode(Signature(config_.secret_key, auth->second)));
      case SignCheck::kMalformed: return Failure(std::string(kSignMalformed));
      case SignCheck::kNotAllowed: return Failure(std::string(kSignNotAllowed));
      case SignCheck::kDateOff: return Failure(std::string(kDateOff));
    }
    // Reached only by a SignCheck value outside the four cases.
    return Failure(std::string(kSignNotAllowed));
  });
}

Outcome AccountService::Register(const QueryValues& query) {
  Outcome outcome;
  outcome.user = ValueOf(query, "UserName");
  outcome.action = "register";
  return Guarded(std::move(outcome), [&]() -> Reply {
    Account account;
    account.name = ValueOf(query, "UserName");
    account.email = ValueOf(query, "EMail");
    std::string digest = ValueOf(query, "Password");
    // Name, digest and email are checked before HashDigest, so a refused request never pays for
    // the hashing.
    if (auto problem = CheckNewUserName(account.name)) return Failure(*problem);
    if (!IsDigestText(digest)) return Failure(std::string(kBadDigest));
    if (auto problem = CheckEmail(account.email)) return Failure(*problem);
    account.password = HashDigest(digest, config_.iterations);
    // The store also refuses a name differing only in letter case.
    if (store_.Add(account, Now()) == AddResult::kNameTaken) return Failure(std::string(kNameTaken));
    return Success("Account created.");
  });
}

Outcome AccountService::ChangePassword(const QueryValues& query) {
  Outcome outcome;
  outcome.user = ValueOf(query, "UserName");
  outcome.action = "change password";
  return Guarded(std::move(outcome), [&]() -> Reply {
    std::string user = ValueOf(query, "UserName");
    if (!user.empty() && !IsUsableUserName(user)) return Failure(std::string(kNameNotAllowed));
    if (!Authenticate(user, ValueOf(query, "OldPassword"))) return Failure(std::string(kWrongLogin));
    std::string digest = ValueOf(query, "NewPassword");
    if (!IsDigestText(digest)) return Failure(std::string(kBadDigest));
    // False when the account vanished after Authenticate; the reply is the same as for a wrong
    // login.
    if (!store_.SetPassword(user, HashDigest(digest, config_.iterations), Now())) {
      return Failure(std::string(kWrongLogin));
    }
    return Success("Password changed.");
  });
}

// The query is ignored and no user is logged; every caller gets the same reminder text.
Outcome AccountService::ForgetPassword(const QueryValues&) {
  Outcome outcome;
  outcome.action = "forget password";
  outcome.reply = Success(std::string(kForgotPassword));
  return outcome;
}

}  // namespace tessellink::accountd
