#pragma once
// The real account service (tessellink-accountd) as a child process on a free
// port of 127.0.0.1, for the account dialogs' tests.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_support.h"

namespace tessellink::test {

class AccountServiceProcess {
 public:
  explicit AccountServiceProcess(const std::filesystem::path& work) {
    WriteFile(work / "accountd.key", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY\n");
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        std::string(TESSELLINK_BIN_DIR) + "/tessellink-accountd", "--port", "0", "--database",
        (work / "accounts.sqlite").string(), "--secret-key-file", (work / "accountd.key").string()});
    port_ = process_->WaitForListening();
  }
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void Stop() { process_->Stop(); }

 private:
  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
};

}  // namespace tessellink::test
