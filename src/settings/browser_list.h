#pragma once
// The browser list "Browser.xml": the browsers the program knows, one of them
// the default that opens every address. Filled once from the machine
// (DetectBrowsers), changed afterwards by the options dialog and the browser
// tool bar.

#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessellink {

inline constexpr const char* kBrowserListFileName = "Browser.xml";

// One "Browser" element. Child elements are found by name; a missing one reads
// as empty text and is created when first set.
class TXMLBrowserType {
 public:
  explicit TXMLBrowserType(pugi::xml_node element) : element_(element) {}

  std::string BrowserName() const { return Child("BrowserName"); }
  void SetBrowserName(std::string_view name) { SetChild("BrowserName", name); }
  std::string Path() const { return Child("Path"); }
  void SetPath(std::string_view path) { SetChild("Path", path); }
  std::string Para() const { return Child("Para"); }
  void SetPara(std::string_view para) { SetChild("Para", para); }
  // The "isDefault" attribute as written.
  std::string IsDefault() const { return element_.attribute("isDefault").value(); }
  void SetIsDefault(bool isDefault);
  // What the options list and the tool bar show as default: exactly "true".
  bool ShownAsDefault() const { return IsDefault() == "true"; }

  pugi::xml_node Node() const { return element_; }

 private:
  std::string Child(const char* name) const;
  void SetChild(const char* name, std::string_view value);
  pugi::xml_node element_;
};

// The whole list; owns its document. Move-only.
class TXMLBrowserSettingType {
 public:
  TXMLBrowserSettingType();  // NewBrowserList
  TXMLBrowserSettingType(TXMLBrowserSettingType&&) noexcept = default;
  TXMLBrowserSettingType& operator=(TXMLBrowserSettingType&&) noexcept = default;

  // Throws FileReadError naming `source` when the bytes are not XML with the
  // root "BrowserSetting".
  static TXMLBrowserSettingType Parse(std::string_view bytes, const std::string& source);

  std::vector<TXMLBrowserType> Browsers() const;  // in list order
  std::size_t Count() const { return Browsers().size(); }
  TXMLBrowserType Browser(std::size_t index) const { return Browsers().at(index); }
  TXMLBrowserType Add();  // a new entry at the end
  void Remove(std::size_t index);

  pugi::xml_node Root() const { return document_->document_element(); }

 private:
  explicit TXMLBrowserSettingType(std::unique_ptr<pugi::xml_document> document);
  std::unique_ptr<pugi::xml_document> document_;
};

inline TXMLBrowserSettingType NewBrowserList() { return TXMLBrowserSettingType(); }
// Throws FileReadError when the file is missing, unreadable or not a browser list.
TXMLBrowserSettingType LoadBrowserList(const std::filesystem::path& file);
// SaveXmlFile; throws FileWriteError and leaves the old file whole.
void SaveBrowserList(const TXMLBrowserSettingType& list, const std::filesystem::path& file);

// The first entry whose "isDefault" is "true" in any letter case.
std::optional<TXMLBrowserType> DefaultBrowserEntry(const TXMLBrowserSettingType& list);

// The browser a system's web-address command names: the first of "iexplore",
// "firefox", "opera", "chrome" and "chromium" in the lower-cased command;
// empty when none is.
std::string SystemDefaultBrowserName(std::string_view command);

// "isDefault" of every entry: "true" when its lower-cased path holds `name`.
// Several can match (DefaultBrowserEntry takes the first); with an empty
// name none does, and addresses go to the desktop's own opener.
void MarkDefaultBrowser(TXMLBrowserSettingType& list, std::string_view name);

// "Set as default" and a click on the tool bar: this entry "true", every other "false".
void SetDefaultBrowser(TXMLBrowserSettingType& list, std::size_t index);

// A name for a browser chosen by its program file: the file name, without
// ".exe" (any letter case) when it ends so.
std::string BrowserNameFromFileName(std::string_view path);

// A browser found on this machine.
struct TInstalledBrowser {
  std::string name;  // "BrowserName"
  std::string path;  // "Path": the program, started with the address as its argument
  std::string para;  // "Para"
};

// What the machine says about its browsers; each system implements it.
class IBrowserDetection {
 public:
  virtual ~IBrowserDetection() = default;
  // Installed browsers in the order the list gets them.
  virtual std::vector<TInstalledBrowser> InstalledBrowsers() const = 0;
  // The command the system opens web addresses with, or empty.
  virtual std::string DefaultBrowserCommand() const = 0;
};

// A new list of the installed browsers with the system's default marked,
// saved as `file`. Throws FileWriteError when it cannot be saved.
TXMLBrowserSettingType DetectBrowsers(const IBrowserDetection& detection, const std::filesystem::path& file);

}  // namespace tessellink
