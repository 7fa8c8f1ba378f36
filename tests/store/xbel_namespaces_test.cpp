// Carrying nodes between places keeps the namespace of every name. The merge
// and paste tests cover appending; these cover insertion before a sibling (as
// reordering items needs) and the lookup of a prefix.
#include "store/xbel_namespaces.h"

#include <gtest/gtest.h>

#include "store/namespace_check.h"
#include "store/xbel_document.h"

namespace tessellink {
namespace {

using Names = std::vector<std::string>;

// Runs the same check for Move and for Copy, and SCOPED_TRACE labels any failure with the mode.
// The source folder binds k and the default namespace, and the target folder binds k to another
// URI. A carried bookmark that kept only its prefixes would therefore change the expanded names of
// k:v and k:icon.
TEST(XbelNamespaces, InsertingBeforeASiblingKeepsTheNamespaces) {
  for (CarryMode mode : {CarryMode::Move, CarryMode::Copy}) {
    SCOPED_TRACE(mode == CarryMode::Move ? "move" : "copy");
    auto doc = TXbelDocument::Parse(
        "<xbel><folder xmlns:k='urn:k' xmlns='urn:d'><title>KDE</title><bookmark href='http://k/' k:v='1'>"
        "<info><metadata owner='o'><k:icon/></metadata></info></bookmark></folder>"
        "<folder xmlns:k='urn:other'><title>Other</title><bookmark href='http://o/'/></folder></xbel>",
        "case");
    // from is the first folder and to is the second. node is the bookmark with the k-prefixed
    // attribute and the nested k:icon.
    const pugi::xml_node from = doc->Root().Folder()[0].Node(), to = doc->Root().Folder()[1].Node();
    const pugi::xml_node node = from.child("bookmark");
    // The expanded names are recorded before the carry, because in Move mode the node is no longer
    // under from afterwards.
    const Names names = test::ExpandedNames(node);

    // InsertBefore puts the node just ahead of the target folder's own bookmark, so the next
    // sibling of the result must be that existing bookmark.
    const pugi::xml_node placed = TNamespaceCarrier(to).InsertBefore(node, to.child("bookmark"), mode);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed.next_sibling().attribute("href").value(), std::string("http://o/"));
    EXPECT_EQ(test::ExpandedNames(placed), names);
    // NamespaceFaults over the whole document must come back empty, with no prefix left unbound or
    // bound to the wrong URI in either folder.
    EXPECT_EQ(test::NamespaceFaults(doc->Root().Node()), Names{});
    // The other folder binds k otherwise, so the bookmark declares it itself.
    EXPECT_STREQ(placed.attribute("xmlns:k").value(), "urn:k");
    // The default namespace also comes from the source folder, and the target folder declares
    // none, so the bookmark must declare xmlns itself.
    EXPECT_STREQ(placed.attribute("xmlns").value(), "urn:d");
    // Move leaves the source folder without a bookmark, while Copy leaves the original in place.
    EXPECT_EQ(from.child("bookmark").empty(), mode == CarryMode::Move);
  }
}

// Moving outer into its own child folder must be refused, with Append returning an empty node, and
// the tree must stay as it was, so the root still has exactly one folder.
TEST(XbelNamespaces, ANodeIsNotPlacedInsideItself) {
  auto doc = TXbelDocument::Parse("<xbel><folder><title>F</title><folder><title>G</title></folder></folder></xbel>",
                                  "case");
  const pugi::xml_node outer = doc->Root().Folder()[0].Node();
  EXPECT_FALSE(TNamespaceCarrier(outer.child("folder")).Append(outer, CarryMode::Move));
  EXPECT_EQ(doc->Root().Folder().Count(), 1u);
}

// inner sits under a folder that rebinds a and clears the default namespace, while outer sits
// directly under the root.
TEST(XbelNamespaces, APrefixStandsForItsNearestDeclaration) {
  auto doc = TXbelDocument::Parse(
      "<xbel xmlns:a='urn:outer' xmlns='urn:d'><folder xmlns:a='urn:inner'><bookmark xmlns=''/></folder>"
      "<bookmark/></xbel>",
      "case");
  const pugi::xml_node inner = doc->Root().Folder()[0].Node().child("bookmark");
  const pugi::xml_node outer = doc->Root().Bookmark()[0].Node();
  EXPECT_EQ(NamespaceAt(inner, "a"), "urn:inner");
  EXPECT_EQ(NamespaceAt(outer, "a"), "urn:outer");
  // xmlns='' on inner undeclares the default namespace, so the empty prefix resolves to an empty
  // string.
  EXPECT_EQ(NamespaceAt(inner, ""), "");
  EXPECT_EQ(NamespaceAt(outer, ""), "urn:d");
  // An undeclared prefix yields an empty string rather than an error.
  EXPECT_EQ(NamespaceAt(outer, "b"), "");
  // The xml prefix is bound by the XML namespaces standard and needs no declaration.
  EXPECT_EQ(NamespaceAt(outer, "xml"), "http://www.w3.org/XML/1998/namespace");
}

}  // namespace
}  // namespace tessellink
