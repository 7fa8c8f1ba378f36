/*
 * Builds a sharing worker on the owner's thread, runs its requests on a thread of its own and
 * reports back through the dispatcher. The constructor checks the endpoint and copies each
 * bookmark's address, title and tags into fields_, so Run needs only those copies. Start keeps the
 * worker alive through shared_from_this until Execute has posted its completion. Run sends one GET
 * per bookmark for add, or a single one for delete or getall. Each success posts the bookmark's
 * new share mark to the owner's thread, where OnComplete runs once at the end.
 */
#include "share/web_share_thread.h"

#include <exception>
#include <mutex>
#include <utility>

#include "app/run_log.h"
#include "common/errors.h"
#include "common/text.h"
#include "net/proxy_settings.h"
#include "net/url_escape.h"
#include "settings/app_settings.h"
#include "store/xbel_builder.h"

namespace tessellink {

namespace {

// One sharing worker at a time in the whole process.
std::mutex& ShareLock() {
  // A function-local static, so every worker in the process takes the same lock. Execute holds it
  // for the whole run, and a second worker waits until the first is done.
  static std::mutex lock;
  return lock;
}

std::string_view WithoutFinalSlash(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return url;
}

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
         c == '.';
}

bool HasHttpsScheme(std::string_view url) { return url.size() > 8 && SameText(url.substr(0, 8), "https://"); }

}  // namespace

std::optional<TShareCommand> ParseShareCommand(std::string_view command) {
  // An exact, case-sensitive match. An unknown command still passes construction and only fails in
  // Run.
  if (command == "add") return TShareCommand::Add;
  if (command == "delete") return TShareCommand::Delete;
  if (command == "getall") return TShareCommand::GetAll;
  return std::nullopt;
}

TShareEndpoint ShareEndpointFromSettings(const TXMLAppSettingType& settings, std::string caFile) {
  TShareEndpoint endpoint;
  endpoint.apiUrl = std::string(Trim(settings.PostsApiUrl()));
  const TXMLProxyType proxy = settings.Proxy();
  endpoint.proxy = ProxyFromSettings(proxy);
  endpoint.manualProxy = proxy.Manualsetting();
  endpoint.systemProxy = proxy.Settingasie();
  endpoint.manualPort = std::string(proxy.Port());
  endpoint.caFile = std::move(caFile);
  return endpoint;
}

std::string FullAddress(std::string_view href) {
  // A scheme is letters first, then ":"; "host:8080/..." has a port, not a scheme.
  const std::size_t colon = href.find(':');
  bool scheme = colon != std::string_view::npos && colon > 0 &&
                ((href[0] >= 'a' && href[0] <= 'z') || (href[0] >= 'A' && href[0] <= 'Z'));
  for (std::size_t i = 0; scheme && i < colon; ++i) scheme = IsSchemeChar(href[i]);
  if (scheme && colon + 1 < href.size() && href[colon + 1] >= '0' && href[colon + 1] <= '9') scheme = false;
  return scheme ? std::string(href) : "http://" + std::string(href);
}

std::string AddPostUrl(std::string_view apiUrl, std::string_view href, std::string_view title, std::string_view tags,
                       bool privateShare) {
  std::string url = std::string(WithoutFinalSlash(apiUrl)) + "/v1/posts/add?url=" + EscapeQueryValue(href) +
                    "&description=" + EscapeQueryValue(title) + "&tags=" + EscapeQueryValue(tags);
  if (privateShare) url += "&shared=no";
  return url;
}

std::string DeletePostUrl(std::string_view apiUrl, std::string_view href) {
  return std::string(WithoutFinalSlash(apiUrl)) + "/v1/posts/delete?url=" + EscapeQueryValue(FullAddress(href));
}

std::string AllPostsUrl(std::string_view apiUrl) { return std::string(WithoutFinalSlash(apiUrl)) + "/v1/posts/all?"; }

std::shared_ptr<TWebShareThread> TWebShareThread::Create(std::string user, std::string password,
                                                         std::vector<TXMLBookmarkType> list, std::string command,
                                                         TShareEndpoint endpoint, IWorkerDispatcher& dispatcher,
                                                         TRunLog* log) {
  // The constructor is private, so every worker is made here and owned by a shared_ptr, which
  // Start and Execute need for shared_from_this.
  return std::shared_ptr<TWebShareThread>(new TWebShareThread(std::move(user), std::move(password), std::move(list),
                                                              std::move(command), std::move(endpoint), dispatcher,
                                                              log));
}

TWebShareThread::TWebShareThread(std::string user, std::string password, std::vector<TXMLBookmarkType> list,
                                 std::string command, TShareEndpoint endpoint, IWorkerDispatcher& dispatcher,
                                 TRunLog* log)
    : user_(std::move(user)),
      password_(std::move(password)),
      list_(std::move(list)),
      command_(std::move(command)),
      operation_(ParseShareCommand(command_)),
      endpoint_(std::move(endpoint)),
      dispatcher_(dispatcher),
      log_(log) {
  Log("begin to create share thread");
  // The account's password travels with every request: never in clear.
  if (!HasHttpsScheme(endpoint_.apiUrl))
    throw AppError("The sharing service address must begin with https://: '" + endpoint_.apiUrl + "'");
  Log("ssl created");
  Log("idhttp created");
  if (endpoint_.manualProxy) {
    Log("manualy setting");
    const std::string port(Trim(endpoint_.manualPort));
    // Spaces around the port are trimmed first, so " 8080 " passes and "80a" throws.
    if (!ParseInteger(port)) throw AppError("'" + port + "' is not a valid integer value");
  }
  Log("-------");
  if (endpoint_.systemProxy) {
    Log("ie setting");
    Log("get record");
    Log("get host");
    Log("get port");
  }
  Log("proxy setting loaded");
  // Read here, on the owner's thread: the worker never reads the document.
  for (TXMLBookmarkType b : list_) {
    // One entry per bookmark, so fields_[i] belongs to list_[i] in Run.
    fields_.push_back({std::string(b.Href()), std::string(b.Title()),
                       std::string(TXbelBuilder::GetMetadata(b, TagsOwnerUri))});
  }
  Log("thread created");
}

void TWebShareThread::Log(std::string_view line) {
  if (log_) log_->Log(line);
}

void TWebShareThread::Start() {
  // The lambda's handle keeps the worker alive while the thread runs, even after the owner drops
  // its own handle.
  thread_.Start([self = shared_from_this()] { self->Execute(); });
}

void TWebShareThread::Wait() {
  thread_.Wait();
}

void TWebShareThread::Execute() {
  {
    // The lock's scope ends before the completion is posted, so the next worker may start while
    // this one's handler still waits in the queue.
    std::lock_guard lock(ShareLock());
    Log("begin to execute");
    try {
      Run();
    } catch (const std::exception& e) {
      errorText_ = e.what();
      Log(errorText_);
    } catch (...) {
      // Any other exception becomes the text "Error", so ErrorText is non-empty after every
      // failure.
      errorText_ = "Error";
      Log(errorText_);
    }
  }
  // The handler may drop the owner's last handle; the task keeps the worker alive until it returns.
  dispatcher_.Post([self = shared_from_this()] {
    // Clearing the callbacks on the owner's thread releases what they capture before the handler
    // runs.
    self->ProgressStep = nullptr;
    self->Marked = nullptr;
    self->ApplyMark = nullptr;
    if (self->OnComplete) {
      // Moved out and cleared before the call, so the handler runs at most once.
      TCompletion handler = std::move(self->OnComplete);
      self->OnComplete = nullptr;
      handler(*self);
    }
  });
}

void TWebShareThread::Run() {
  if (!operation_) throw AppError("Unknown sharing command '" + command_ + "'");
  switch (*operation_) {
    case TShareCommand::Add:
      for (std::size_t i = 0; i < list_.size(); ++i) {
        // Checked before each bookmark. On an abort or any failure the loop stops, and the marks
        // already posted stay.
        if (abort_) throw AppError(kShareAborted);
        // Posted before the request, so the indicator counts started requests: three bookmarks
        // give three steps.
        if (ProgressStep) dispatcher_.Post(ProgressStep);
        const TPostFields& f = fields_[i];
        Send(AddPostUrl(endpoint_.apiUrl, f.href, f.title, f.tags, PrivateShare));
        Log("thread: get url");
        SetMark(list_[i], PrivateShare ? "private" : "public");
      }
      return;
    case TShareCommand::Delete: {
      if (list_.empty()) throw AppError("No bookmark to unshare.");
      // Only the first bookmark is unshared. Its reply is logged, and nothing beyond the status
      // code is checked.
      const std::string reply = Send(DeletePostUrl(endpoint_.apiUrl, fields_.front().href));
      Log(reply);
      SetMark(list_.front(), "no");
      return;
    }
    case TShareCommand::GetAll:
      // The reply body is kept for CompleteDownload's import.
      reply_ = Send(AllPostsUrl(endpoint_.apiUrl));
      return;
  }
}

std::string TWebShareThread::Send(const std::string& url) {
  if (abort_) throw AppError(kShareAborted);
  THttpRequest request;
  request.method = "GET";
  request.url = url;
  request.basicAuth = std::make_pair(user_, password_);
  request.proxy = endpoint_.proxy;
  request.caFile = endpoint_.caFile;
  request.connectTimeoutMs = endpoint_.connectTimeoutMs;
  request.idleTimeoutMs = endpoint_.idleTimeoutMs;
  request.abort = &abort_;
  std::string body;
  bool tooLarge = false;
  request.bodySink = [&](const THttpReply&, std::string_view chunk) {
    // The subtraction cannot underflow, because body never grows past MaxReplyBytes. The first
    // chunk that would pass the limit is dropped, and the sink returns false.
    tooLarge = chunk.size() > MaxReplyBytes - body.size();
    if (!tooLarge) body.append(chunk);
    return !tooLarge;
  };
  THttpReply reply = THttpClient().Execute(request);
  reply.body = std::move(body);
  if (tooLarge) throw AppError("The sharing service's reply is too large.");
  // The checks run in a fixed order: an oversized reply, an abort, no answer at all, and then a
  // status outside 200 to 299, such as "HTTP 404 Not Found".
  if (abort_ || reply.failure == THttpFailure::Aborted) throw AppError(kShareAborted);
  if (!reply.Answered()) {
    throw AppError(reply.transportError.empty() ? "The sharing service could not be reached." : reply.transportError);
  }
  if (reply.statusCode < 200 || reply.statusCode > 299) {
    std::string text = "HTTP " + std::to_string(reply.statusCode);
    if (!reply.statusText.empty()) text += " " + reply.statusText;
    throw AppError(text);
  }
  // Counts only requests that the service answered with success.
  ++sent_;
  return std::move(reply.body);
}

void TWebShareThread::SetMark(TXMLBookmarkType bookmark, std::string mark) {
  // ApplyMark and Marked are copied at the moment the mark is posted, and the owner's thread
  // applies the mark. Without ApplyMark, the mark goes straight into the bookmark; when ApplyMark
  // returns false, Marked is not called.
  dispatcher_.Post([bookmark, mark = std::move(mark), apply = ApplyMark, marked = Marked] {
    if (!apply)
      TXbelBuilder::SetShareMark(bookmark, mark);
    else if (!apply(bookmark, mark))
      return;
    if (marked) marked(bookmark, mark);
  });
}

}  // namespace tessellink
