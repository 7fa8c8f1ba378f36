#include "store/xbel_elements.h"

#include <cstring>

#include "common/text.h"

namespace tessellink {

namespace {

bool NameIs(const pugi::xml_node& node, std::string_view name) {
  return node.type() == pugi::node_element && SameAsciiText(node.name(), name);
}

bool IsAlias(const pugi::xml_node& n) { return n.type() == pugi::node_element && std::string_view(n.name()) == "alias"; }
bool IsSeparator(const pugi::xml_node& n) {
  return n.type() == pugi::node_element && std::string_view(n.name()) == "separator";
}

bool IsItem(const pugi::xml_node& n) { return IsBookmarkNode(n) || IsFolderNode(n) || IsAlias(n) || IsSeparator(n); }

// XBEL puts an item's title, info and desc first, in this order, then the
// items a folder holds. The place of each of the three; -1 for other names.
int HeaderRank(const char* name) {
  switch (name[0]) {
    case 't': return std::strcmp(name, "title") == 0 ? 0 : -1;
    case 'i': return std::strcmp(name, "info") == 0 ? 1 : -1;
    case 'd': return std::strcmp(name, "desc") == 0 ? 2 : -1;
    default: return -1;
  }
}

// A new title, info or desc goes before the first child that XBEL puts after
// it; the children a loaded file has keep their order.
pugi::xml_node AddHeaderChild(pugi::xml_node parent, const char* name) {
  const int rank = HeaderRank(name);
  if (rank >= 0) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      const int other = HeaderRank(c.name());
      if (other > rank || (other < 0 && IsItem(c))) return parent.insert_child_before(name, c);
    }
  }
  return parent.append_child(name);
}

}  // namespace

// The three names hold no letter whose upper-case form differs outside ASCII,
// so the ASCII compare is the Unicode one here.
bool IsBookmarkNode(const pugi::xml_node& node) { return NameIs(node, "bookmark"); }
bool IsFolderNode(const pugi::xml_node& node) { return NameIs(node, "folder"); }
bool IsXbelRootNode(const pugi::xml_node& node) { return NameIs(node, "xbel"); }

std::string_view TXMLElement::Attribute(const char* name) const { return node_.attribute(name).value(); }

void TXMLElement::SetAttribute(const char* name, std::string_view value) {
  pugi::xml_attribute a = node_.attribute(name);
  if (!a) a = node_.append_attribute(name);
  a.set_value(value.data(), value.size());
}

std::string_view TXMLElement::ChildText(const char* name) const { return node_.child(name).text().get(); }

void TXMLElement::SetChildText(const char* name, std::string_view value) {
  pugi::xml_node child = node_.child(name);
  if (!child) child = AddHeaderChild(node_, name);
  child.text().set(value.data(), value.size());
}

std::string_view TXMLMetadataType::Value() const { return node_.text().get(); }
void TXMLMetadataType::SetValue(std::string_view v) { node_.text().set(v.data(), v.size()); }

std::size_t TXMLInfoType::Count() const {
  std::size_t n = 0;
  ForEach([&](TXMLMetadataType) { ++n; });
  return n;
}

TXMLMetadataType TXMLInfoType::Item(std::size_t index) const {
  TXMLMetadataType found;
  ForEach([&](TXMLMetadataType m) {
    if (!found && index-- == 0) found = m;
  });
  return found;
}

TXMLMetadataType TXMLInfoType::Add() { return TXMLMetadataType(node_.append_child("metadata")); }

TXMLMetadataType TXMLInfoType::Insert(std::size_t index) {
  TXMLMetadataType before = Item(index);
  if (!before) return Add();
  return TXMLMetadataType(node_.insert_child_before("metadata", before.Node()));
}

TXMLInfoType TXMLItemType::EnsureInfo() {
  pugi::xml_node info = node_.child("info");
  return TXMLInfoType(info ? info : AddHeaderChild(node_, "info"));
}

TXMLBookmarkTypeList TXMLContainerType::Bookmark() const { return {node_, "bookmark", IsBookmarkNode}; }
TXMLFolderTypeList TXMLContainerType::Folder() const { return {node_, "folder", IsFolderNode}; }
TXMLAliasTypeList TXMLContainerType::Alias() const { return {node_, "alias", IsAlias}; }
TXMLSeparatorTypeList TXMLContainerType::Separator() const { return {node_, "separator", IsSeparator}; }

}  // namespace tessellink
