#pragma once
// Moving and copying items between places, in one document or between two, so
// that every element and attribute keeps its namespace. Files of other
// programs hold names of their own vocabularies inside `info/metadata` (GLib's
// and KDE's `bookmark:icon`, `mime:mime-type`), declared on their root or on
// any element around them; an item that leaves those declarations behind would
// make its new document one that namespace-aware readers refuse.

#include <pugixml.hpp>

#include <string_view>
#include <utility>
#include <vector>

namespace tessellink {

enum class CarryMode {
  Copy,
  Move,  // between two documents: copied, then removed from its old place
};

// Carries nodes to one new parent. A prefix a carried node relies on from
// outside itself is declared on the new document's root when nothing there
// binds it yet (as GLib and KDE write their files), otherwise on the node;
// a default namespace that differs between the two places is declared on the
// node. Prefixes the node's old place never declared stay as they are.
class TNamespaceCarrier {
 public:
  explicit TNamespaceCarrier(pugi::xml_node parent);

  // The node in its new place, as the last child of the parent or before
  // `before` (a child of the parent); an empty node when pugixml refuses
  // (the node holds the parent).
  pugi::xml_node Append(pugi::xml_node node, CarryMode mode) { return Carry(node, {}, mode); }
  pugi::xml_node InsertBefore(pugi::xml_node node, pugi::xml_node before, CarryMode mode) {
    return Carry(node, before, mode);
  }

 private:
  // What is declared where nodes come from; they mostly come in runs from one
  // parent, so the last one is kept.
  struct OldScope {
    pugi::xml_node parent;
    std::string_view defaultNamespace;  // "" for none
    std::vector<std::pair<std::string_view, std::string_view>> declared;  // nearest of each prefix, namespace
    std::vector<std::pair<std::string_view, std::string_view>> differing;  // of those, bound otherwise here
    bool current = false;  // `differing` is up to date with the new place
  };
  pugi::xml_node Carry(pugi::xml_node node, pugi::xml_node before, CarryMode mode);
  const OldScope& ScopeOf(pugi::xml_node oldParent);

  pugi::xml_node parent_;
  std::string_view parentDefault_;  // the default namespace at the parent, "" for none
  OldScope old_;
};

// The namespace `prefix` ("" for the default namespace) stands for at
// `element`: the nearest declaration on it or around it; "" when none.
std::string_view NamespaceAt(pugi::xml_node element, std::string_view prefix);

}  // namespace tessellink
