#include "store/xbel_namespaces.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tessellink {

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The prefix of a qualified name; empty when it has none.
std::string_view PrefixOf(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? std::string_view(name, static_cast<std::size_t>(colon - name)) : std::string_view();
}

// Whether the attribute declares `prefix` ("" the default namespace).
bool Declares(const pugi::xml_attribute& a, std::string_view prefix) {
  const char* name = a.name();
  if (std::strncmp(name, "xmlns", 5) != 0) return false;
  if (prefix.empty()) return name[5] == '\0';
  return name[5] == ':' && std::string_view(name + 6) == prefix;
}

pugi::xml_attribute DeclarationOn(const pugi::xml_node& e, std::string_view prefix) {
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
    if (Declares(a, prefix)) return a;
  return {};
}

// The nearest declaration of `prefix` on `e` or around it.
pugi::xml_attribute DeclarationAt(pugi::xml_node e, std::string_view prefix) {
  for (; e && e.type() == pugi::node_element; e = e.parent())
    if (const pugi::xml_attribute a = DeclarationOn(e, prefix)) return a;
  return {};
}

// Whether `prefix` is declared on `e` or on an element between it and `top`.
bool DeclaredWithin(pugi::xml_node e, const pugi::xml_node& top, std::string_view prefix) {
  for (;; e = e.parent()) {
    if (DeclarationOn(e, prefix)) return true;
    if (e == top) return false;
  }
}

pugi::xml_node FirstElementChild(const pugi::xml_node& e) {
  pugi::xml_node c = e.first_child();
  while (c && c.type() != pugi::node_element) c = c.next_sibling();
  return c;
}

pugi::xml_node NextElementSibling(const pugi::xml_node& e) {
  pugi::xml_node c = e.next_sibling();
  while (c && c.type() != pugi::node_element) c = c.next_sibling();
  return c;
}

using Bindings = std::vector<std::pair<std::string_view, std::string_view>>;  // prefix, namespace

const std::pair<std::string_view, std::string_view>* Find(const Bindings& bindings, std::string_view prefix) {
  for (const auto& b : bindings)
    if (b.first == prefix) return &b;
  return nullptr;
}

// What the names inside one node take from around it: the prefixes (of those
// asked about) they use without a declaration inside the node, and whether an
// element without a prefix lies outside every default namespace declaration
// inside it.
struct OutsideNeeds {
  Bindings prefixes;
  bool defaultNamespace = false;
};

void NoteUse(std::string_view prefix, const pugi::xml_node& at, const pugi::xml_node& top, const Bindings& asked,
             OutsideNeeds& needs) {
  const auto* binding = Find(asked, prefix);
  if (!binding || Find(needs.prefixes, prefix)) return;
  if (!DeclaredWithin(at, top, prefix)) needs.prefixes.push_back(*binding);
}

// The walk looks at each name once and climbs the tree only for a name with
// a prefix.
void FindOutsideNeeds(const pugi::xml_node& top, const Bindings& asked, bool lookForDefault, OutsideNeeds& needs) {
  for (pugi::xml_node e = top; e;) {
    const std::string_view prefix = PrefixOf(e.name());
    if (!prefix.empty())
      NoteUse(prefix, e, top, asked, needs);
    else if (lookForDefault && !needs.defaultNamespace && !DeclaredWithin(e, top, {}))
      needs.defaultNamespace = true;
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
      if (const std::string_view p = PrefixOf(a.name()); !p.empty()) NoteUse(p, e, top, asked, needs);

    pugi::xml_node next = FirstElementChild(e);
    while (!next && e != top) {
      next = NextElementSibling(e);
      if (!next) e = e.parent();
    }
    e = next;
  }
}

void Declare(pugi::xml_node e, std::string_view prefix, std::string_view uri) {
  const std::string name = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
  e.append_attribute(name.c_str()).set_value(uri.data(), uri.size());
}

}  // namespace

std::string_view NamespaceAt(pugi::xml_node element, std::string_view prefix) {
  if (prefix == "xml") return kXmlNamespace;
  return DeclarationAt(element, prefix).value();
}

TNamespaceCarrier::TNamespaceCarrier(pugi::xml_node parent)
    : parent_(parent), parentDefault_(NamespaceAt(parent, {})) {}

const TNamespaceCarrier::OldScope& TNamespaceCarrier::ScopeOf(pugi::xml_node oldParent) {
  if (oldParent != old_.parent) {
    old_ = OldScope{};
    old_.parent = oldParent;
    bool defaultFound = false;
    for (pugi::xml_node e = oldParent; e && e.type() == pugi::node_element; e = e.parent()) {
      for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        if (std::strncmp(name, "xmlns", 5) != 0) continue;
        if (name[5] == ':') {
          // The nearest declaration counts; an empty one binds nothing.
          if (!Find(old_.declared, name + 6)) old_.declared.emplace_back(name + 6, a.value());
        } else if (name[5] == '\0' && !defaultFound) {
          old_.defaultNamespace = a.value();
          defaultFound = true;
        }
      }
    }
  }
  if (!old_.current) {
    old_.differing.clear();
    for (const auto& [prefix, uri] : old_.declared)
      if (!uri.empty() && NamespaceAt(parent_, prefix) != uri) old_.differing.emplace_back(prefix, uri);
    old_.current = true;
  }
  return old_;
}

pugi::xml_node TNamespaceCarrier::Carry(pugi::xml_node node, pugi::xml_node before, CarryMode mode) {
  pugi::xml_node oldParent = node.parent();
  const bool sameDocument = node.root() == parent_.root();
  const bool move = mode == CarryMode::Move && sameDocument;

  // What the node takes from its old place, read before it leaves. Only the
  // prefixes declared there, and bound otherwise or not at all here, can need
  // a declaration: in most documents there are none, and the node's names are
  // not looked at.
  OutsideNeeds needs;
  std::string_view defaultNamespace;
  if (oldParent != parent_) {
    const OldScope& scope = ScopeOf(oldParent);
    defaultNamespace = scope.defaultNamespace;
    const bool defaultsDiffer = defaultNamespace != parentDefault_;
    if (!scope.differing.empty() || defaultsDiffer) FindOutsideNeeds(node, scope.differing, defaultsDiffer, needs);
  }

  pugi::xml_node placed;
  if (move)
    placed = before ? parent_.insert_move_before(node, before) : parent_.append_move(node);
  else
    placed = before ? parent_.insert_copy_before(node, before) : parent_.append_copy(node);
  if (!placed) return {};

  if (needs.defaultNamespace) Declare(placed, {}, defaultNamespace);
  for (const auto& [prefix, uri] : needs.prefixes) {
    // Nothing around the new place binds the prefix: the root takes the
    // declaration, so that the items that follow share it.
    pugi::xml_node root = parent_;
    while (root.parent().type() == pugi::node_element) root = root.parent();
    if (!DeclarationAt(parent_, prefix) && root.type() == pugi::node_element) {
      Declare(root, prefix, uri);
      old_.current = false;
    } else {
      Declare(placed, prefix, uri);
    }
  }

  if (mode == CarryMode::Move && !sameDocument) oldParent.remove_child(node);
  return placed;
}

}  // namespace tessellink
