/*
 * Every request goes through Handle. Handle may first park at the hold gate, then, under mutex_,
 * checks the basic credentials and records and applies the request. holdMutex_ and released_ guard
 * the gate and its counters, while mutex_ guards the posts, the request log and the add count. So
 * a held request never blocks AddPost or the readers. The public fields are written without a
 * lock, so tests set them before any request.
 */
#pragma once
// A posts API test server over TLS on 127.0.0.1: basic authentication, a stored
// collection that "add" and "delete" change and "all" returns as a posts
// document. Requests are recorded with their query values as received.

#include <httplib.h>
#include <pugixml.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "net/loopback_server.h"
#include "support/tls_test_cert.h"

namespace tessellink::test {

struct TestPost {
  // For added posts, time is always the fixed value the server assigns; the other fields hold the
  // query values as received.
  std::string href, description, tag, shared, time;
};

struct TestRequest {
  std::string path;
  httplib::Params params;
  std::string Param(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? std::string("<none>") : it->second;
  }
};

class PostsTestServer {
 public:
  // cert_ is declared before server_, so the certificate files exist before the server is built
  // from them. The default altNames covers the loopback address; passing other names gives a
  // certificate that does not match it.
  explicit PostsTestServer(const std::filesystem::path& dir, const std::string& altNames = "IP:127.0.0.1")
      : cert_(MakeSelfSignedCertificate(dir, altNames, "posts")),
        server_(cert_.certFile.c_str(), cert_.keyFile.c_str()) {
    server_.Get(R"(/v1/posts/(add|delete|all))", [this](const httplib::Request& req, httplib::Response& res) {
      Handle(req, res);
    });
    // The server thread is created last, after the route is registered.
    thread_ = std::make_unique<ServerThread>(server_);
  }

  std::string Url() const { return thread_->url("", "https"); }
  std::string CaFile() const { return cert_.certFile.string(); }

  // Set before requests are made.
  std::string user = "alice";
  std::string password = "s3cret";
  int refuseAddNumber = 0;  // this "add" (counting from 1) is answered 500
  std::string allReply;     // when set, "all" answers this in place of the collection

  // From now on every request waits, before it is answered, until Release
  // (or 20 s, counted in TimedOut: a client that waited that long for an
  // aborted request is at fault).
  void Hold() {
    std::lock_guard lock(holdMutex_);
    holding_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(holdMutex_);
      holding_ = false;
    }
    released_.notify_all();
  }
  // Counts requests that entered the wait, whether they were later released or timed out.
  int Held() {
    std::lock_guard lock(holdMutex_);
    return held_;
  }
  int TimedOut() {
    std::lock_guard lock(holdMutex_);
    return timedOut_;
  }
  // Releases held handlers so none stays parked for up to 20 s while the members are destroyed.
  ~PostsTestServer() { Release(); }

  void AddPost(TestPost post) {
    std::lock_guard lock(mutex_);
    posts_.push_back(std::move(post));
  }
  std::vector<TestPost> Posts() {
    std::lock_guard lock(mutex_);
    return posts_;
  }
  std::vector<TestRequest> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Handle(const httplib::Request& req, httplib::Response& res) {
    {
      std::unique_lock hold(holdMutex_);
      if (holding_) {
        ++held_;
        // wait_for with a predicate returns false only when 20 s pass with holding_ still true.
        // The request is counted as timed out and then answered anyway.
        if (!released_.wait_for(hold, std::chrono::seconds(20), [this] { return !holding_; })) ++timedOut_;
      }
    }
    // The hold lock is released before mutex_ is taken, so a held request does not block other
    // requests or the test's readers.
    std::lock_guard lock(mutex_);
    const auto expected = httplib::make_basic_authentication_header(user, password);
    // Missing or wrong credentials give 401, and the request is not recorded.
    if (req.get_header_value("Authorization") != expected.second) {
      res.status = 401;
      return;
    }
    // The request is recorded before it is acted on, so refused adds appear in Requests too.
    requests_.push_back({req.path, req.params});
    const TestRequest& r = requests_.back();
    if (req.path == "/v1/posts/add") {
      // adds_ counts every authorized add, refused ones included. With the default 0 no add is
      // refused, since the count starts at 1. With 2, the second add gets 500 and the third is
      // stored.
      if (++adds_ == refuseAddNumber) {
        res.status = 500;
        return;
      }
      // An add replaces any post with the same url, so repeated adds leave one entry.
      std::erase_if(posts_, [&](const TestPost& p) { return p.href == r.Param("url"); });
      // shared is "yes" when the request does not send it.
      posts_.push_back({r.Param("url"), r.Param("description"), r.Param("tags"),
                        req.has_param("shared") ? r.Param("shared") : "yes", "2026-12-01T10:00:00Z"});
      res.set_content("<result code=\"done\"/>", "text/xml");
    } else if (req.path == "/v1/posts/delete") {
      std::erase_if(posts_, [&](const TestPost& p) { return p.href == r.Param("url"); });
      res.set_content("<result code=\"done\"/>", "text/xml");
    } else {
      // Any other matched path is "all". A non-empty allReply replaces the generated document.
      res.set_content(allReply.empty() ? Collection() : allReply, "text/xml");
    }
  }

  std::string Collection() const {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("posts");
    root.append_attribute("update") = "2026-12-01T10:00:00Z";
    root.append_attribute("user") = user.c_str();
    for (const TestPost& p : posts_) {
      pugi::xml_node post = root.append_child("post");
      post.append_attribute("href") = p.href.c_str();
      post.append_attribute("description") = p.description.c_str();
      post.append_attribute("hash") = "0123456789abcdef";
      post.append_attribute("shared") = p.shared.c_str();
      // An empty tag is written as "system:unfiled".
      post.append_attribute("tag") = p.tag.empty() ? "system:unfiled" : p.tag.c_str();
      post.append_attribute("time") = p.time.c_str();
      post.append_attribute("extended") = "";
    }
    std::ostringstream out;
    doc.save(out);
    return out.str();
  }

  TestCertificate cert_;
  httplib::SSLServer server_;
  std::unique_ptr<ServerThread> thread_;
  std::mutex mutex_;
  std::vector<TestPost> posts_;
  std::vector<TestRequest> requests_;
  int adds_ = 0;
  std::mutex holdMutex_;
  std::condition_variable released_;
  bool holding_ = false;
  int held_ = 0, timedOut_ = 0;
};

}  // namespace tessellink::test
