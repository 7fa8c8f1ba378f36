/*
 * Keeps the browser list as a pugixml document under a "BrowserSetting" root, each "Browser"
 * element read and written through a handle on its node. Parsing checks that the bytes are XML and
 * that the root has that name, throwing FileReadError otherwise. The default entry is the first
 * whose isDefault attribute reads "true" in any letter case; MarkDefaultBrowser and
 * SetDefaultBrowser rewrite that attribute on every entry. DetectBrowsers starts from
 * NewBrowserList, adds one entry per detected browser, marks the default by matching the system
 * command against known names, and saves the list before returning it.
 */
#include "settings/browser_list.h"

#include "common/atomic_file.h"
#include "common/errors.h"
#include "common/text.h"
#include "settings/xml_file.h"

namespace tessellink {

namespace {

constexpr const char* kRootElement = "BrowserSetting";
constexpr const char* kBrowserElement = "Browser";

// A declaration and an empty root, so Browsers starts with no entries.
std::unique_ptr<pugi::xml_document> EmptyDocument() {
  auto document = std::make_unique<pugi::xml_document>();
  pugi::xml_node declaration = document->append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  document->append_child(kRootElement);
  return document;
}

}  // namespace

// The existing attribute is reused so it is never added twice.
void TXMLBrowserType::SetIsDefault(bool isDefault) {
  pugi::xml_attribute attribute = element_.attribute("isDefault");
  if (!attribute) attribute = element_.append_attribute("isDefault");
  attribute.set_value(isDefault ? "true" : "false");
}

// A missing child reads as an empty string.
std::string TXMLBrowserType::Child(const char* name) const { return element_.child(name).text().get(); }

// The child is created on the first set; only the first child of that name is ever written.
void TXMLBrowserType::SetChild(const char* name, std::string_view value) {
  pugi::xml_node child = element_.child(name);
  if (!child) child = element_.append_child(name);
  child.text().set(std::string(value).c_str());
}

TXMLBrowserSettingType::TXMLBrowserSettingType() : document_(EmptyDocument()) {}

TXMLBrowserSettingType::TXMLBrowserSettingType(std::unique_ptr<pugi::xml_document> document)
    : document_(std::move(document)) {}

TXMLBrowserSettingType TXMLBrowserSettingType::Parse(std::string_view bytes, const std::string& source) {
  auto document = std::make_unique<pugi::xml_document>();
  // Declaration and comments are kept in the document along with the elements.
  const pugi::xml_parse_result result = document->load_buffer(
      bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_comments,
      pugi::encoding_auto);
  if (!result) {
    throw FileReadError("\"" + source + "\" is not a valid XML file: " + result.description() + " at offset " +
                        std::to_string(result.offset));
  }
  if (std::string_view(document->document_element().name()) != kRootElement)
    throw FileReadError("\"" + source + "\" is not a browser list: its root element is \"" +
                        document->document_element().name() + "\", not \"" + kRootElement + "\"");
  return TXMLBrowserSettingType(std::move(document));
}

std::vector<TXMLBrowserType> TXMLBrowserSettingType::Browsers() const {
  std::vector<TXMLBrowserType> list;
  for (pugi::xml_node element : Root().children(kBrowserElement)) list.emplace_back(element);
  return list;
}

TXMLBrowserType TXMLBrowserSettingType::Add() { return TXMLBrowserType(Root().append_child(kBrowserElement)); }

// The index counts Browser elements only; an index past the end removes nothing.
void TXMLBrowserSettingType::Remove(std::size_t index) {
  const std::vector<TXMLBrowserType> list = Browsers();
  if (index < list.size()) Root().remove_child(list[index].Node());
}

TXMLBrowserSettingType LoadBrowserList(const std::filesystem::path& file) {
  return TXMLBrowserSettingType::Parse(ReadFileBytes(file), file.string());
}

void SaveBrowserList(const TXMLBrowserSettingType& list, const std::filesystem::path& file) {
  SaveXmlFile(list.Root(), file);
}

std::optional<TXMLBrowserType> DefaultBrowserEntry(const TXMLBrowserSettingType& list) {
  for (const TXMLBrowserType& entry : list.Browsers())
    if (SameText(entry.IsDefault(), "true")) return entry;
  return std::nullopt;
}

// The command is lower-cased first, and the first name of the list found in it is returned; e.g. a
// command holding "Firefox.exe" gives "firefox". Empty when none is found.
std::string SystemDefaultBrowserName(std::string_view command) {
  const std::string lower = LowerCase(command);
  for (const char* name : {"iexplore", "firefox", "opera", "chrome", "chromium"})
    if (lower.find(name) != std::string::npos) return name;
  return {};
}

// Every entry whose lower-cased path contains `name` is marked, so several can be; an empty name
// unmarks all.
void MarkDefaultBrowser(TXMLBrowserSettingType& list, std::string_view name) {
  for (TXMLBrowserType entry : list.Browsers())
    entry.SetIsDefault(!name.empty() && LowerCase(entry.Path()).find(name) != std::string::npos);
}

// An index past the end leaves every entry unmarked.
void SetDefaultBrowser(TXMLBrowserSettingType& list, std::size_t index) {
  std::size_t i = 0;
  for (TXMLBrowserType entry : list.Browsers()) entry.SetIsDefault(i++ == index);
}

// The text after the last slash or backslash, with ".exe" in any letter case cut only when
// something remains: "C:\Apps\Firefox.EXE" gives "Firefox", while ".exe" alone stays.
std::string BrowserNameFromFileName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.size() > 4 && SameText(name.substr(name.size() - 4), ".exe")) name.remove_suffix(4);
  return std::string(name);
}

TXMLBrowserSettingType DetectBrowsers(const IBrowserDetection& detection, const std::filesystem::path& file) {
  TXMLBrowserSettingType list = NewBrowserList();
  for (const TInstalledBrowser& browser : detection.InstalledBrowsers()) {
    TXMLBrowserType entry = list.Add();
    // Each entry gets the attribute before the default is marked.
    entry.SetIsDefault(false);
    entry.SetPath(browser.path);
    entry.SetBrowserName(browser.name);
    entry.SetPara(browser.para);
  }
  MarkDefaultBrowser(list, SystemDefaultBrowserName(detection.DefaultBrowserCommand()));
  SaveBrowserList(list, file);
  return list;
}

}  // namespace tessellink
