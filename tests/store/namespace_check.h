#pragma once
// Namespace checks of a document the way a namespace-aware reader (xmllint)
// makes them, written apart from the program's own namespace code so that the
// two cannot share a mistake.

#include <pugixml.hpp>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessellink::test {

inline constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// The namespace `prefix` ("" for the default) stands for at `element`, from the
// nearest declaration on it or around it; none when nothing declares it.
inline std::optional<std::string> ResolvePrefix(pugi::xml_node element, std::string_view prefix) {
  if (prefix == "xml") return std::string(kXmlNamespace);
  const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + std::string(prefix);
  for (pugi::xml_node n = element; n && n.type() == pugi::node_element; n = n.parent())
    if (const pugi::xml_attribute a = n.attribute(attribute.c_str())) return std::string(a.value());
  if (prefix.empty()) return std::string();
  return std::nullopt;
}

inline bool IsDeclaration(std::string_view name) { return name == "xmlns" || name.substr(0, 6) == "xmlns:"; }

inline std::pair<std::string_view, std::string_view> SplitName(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// "{namespace}local"; "{?prefix}local" when the prefix is not declared.
// Attributes without a prefix are in no namespace, whatever the default.
inline std::string ExpandedName(pugi::xml_node element, std::string_view name, bool isAttribute) {
  const auto [prefix, local] = SplitName(name);
  if (isAttribute && prefix.empty()) return "{}" + std::string(local);
  const std::optional<std::string> uri = ResolvePrefix(element, prefix);
  if (!uri || (!prefix.empty() && uri->empty())) return "{?" + std::string(prefix) + "}" + std::string(local);
  return "{" + *uri + "}" + std::string(local);
}

// What a namespace-aware reader complains about in `top` and everything inside it.
inline std::vector<std::string> NamespaceFaults(pugi::xml_node top) {
  std::vector<std::string> faults;
  std::vector<pugi::xml_node> pending{top};
  while (!pending.empty()) {
    const pugi::xml_node e = pending.back();
    pending.pop_back();
    if (e.type() == pugi::node_element) {
      const auto [prefix, local] = SplitName(e.name());
      if (!prefix.empty() && ExpandedName(e, e.name(), false)[1] == '?')
        faults.push_back("Namespace prefix " + std::string(prefix) + " on " + std::string(local) +
                         " is not defined");
      std::set<std::string> attributes;
      for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        if (name.substr(0, 6) == "xmlns:" && std::string_view(a.value()).empty())
          faults.push_back(std::string(name) + ": Empty XML namespace is not allowed");
        if (IsDeclaration(name)) continue;
        const std::string expanded = ExpandedName(e, name, true);
        if (expanded[1] == '?')
          faults.push_back("Namespace prefix " + std::string(SplitName(name).first) + " for " +
                           std::string(SplitName(name).second) + " on " + std::string(local) + " is not defined");
        else if (!attributes.insert(expanded).second)
          faults.push_back("Namespaced attribute " + expanded + " on " + std::string(local) + " redefined");
      }
    }
    for (pugi::xml_node c = e.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) pending.push_back(c);
  }
  return faults;
}

// Every element and attribute of `node` by expanded name, in document order;
// with `deep`, everything inside it too. Declarations are left out.
inline std::vector<std::string> ExpandedNames(pugi::xml_node node, bool deep = true) {
  std::vector<std::string> names;
  auto add = [&](pugi::xml_node e) {
    names.push_back(ExpandedName(e, e.name(), false));
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
      if (!IsDeclaration(a.name())) names.push_back("@" + ExpandedName(e, a.name(), true));
  };
  add(node);
  if (!deep) return names;
  std::vector<pugi::xml_node> pending;
  for (pugi::xml_node c = node.last_child(); c; c = c.previous_sibling())
    if (c.type() == pugi::node_element) pending.push_back(c);
  while (!pending.empty()) {
    const pugi::xml_node e = pending.back();
    pending.pop_back();
    add(e);
    for (pugi::xml_node c = e.last_child(); c; c = c.previous_sibling())
      if (c.type() == pugi::node_element) pending.push_back(c);
  }
  return names;
}

}  // namespace tessellink::test
