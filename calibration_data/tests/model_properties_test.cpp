// User properties: key normalisation, creation, lookup, flattening, charset.

#include "model_test_support.h"

namespace {

using List = CQuorra::PropertyList;

TEST(ModelProperties, KeysAreTrimmedAndInnerWhitespaceBecomesOneDot) {
    CQuorra q;
    // On set the key is trimmed at both ends and each inner whitespace run becomes one dot, so
    // this key is stored as a.b.
    q.SetPropertyValue("  a \t\n b  ", "1");
    EXPECT_EQ(q.GetPropertyValue("a.b"), "1");
    // Reads take the key as given, so the spaced form finds no node.
    EXPECT_QUORRA_ERROR(113, q.GetPropertyValue("a b"));  // lookups are not normalised
    EXPECT_EQ(q.GetPropertiesFlattened(), (List{{"a.b", "1"}}));
}

TEST(ModelProperties, IllegalKeysAreCode115) {
    // Each key is empty after trimming, or starts or ends with a dot once normalised, and a
    // refused key must leave no partial node in the tree.
    for (const std::string key : {"", "   ", " \v\f ", ".a", "a.", " . a", "a \t."}) {
        SCOPED_TRACE(key);
        CQuorra q;
        EXPECT_QUORRA_ERROR(115, q.SetPropertyValue(key, "v"));
        EXPECT_TRUE(q.GetPropertiesFlattened().empty());
    }
}

TEST(ModelProperties, ExistingNodesKeepTheirChildrenAndNewOnesAreAppended) {
    CQuorra q;
    q.SetPropertyValue("a.b", "1");
    // Giving "a" a value after creating "a.b" only sets the value of the existing node; its child
    // a.b stays.
    q.SetPropertyValue("a", "2");
    EXPECT_EQ(q.GetPropertiesFlattened(), (List{{"a", "2"}, {"a.b", "1"}}));
    q.SetPropertyValue("z", "3");
    q.SetPropertyValue("a.c.d", "4");
    q.SetPropertyValue("a.b", "5");
    // Depth first, each node before its children, siblings in order of creation;
    // a node without value but with children (a.c) yields no pair.
    EXPECT_EQ(q.GetPropertiesFlattened(), (List{{"a", "2"}, {"a.b", "5"}, {"a.c.d", "4"}, {"z", "3"}}));
    EXPECT_EQ(q.GetPropertyValue("a.c"), "");
    // Reads of a.c and of the empty key give "" because those nodes exist without a value; only a
    // missing node such as a.x is 113.
    EXPECT_EQ(q.GetPropertyValue(""), "");  // the "properties" node itself
    EXPECT_QUORRA_ERROR(113, q.GetPropertyValue("a.x"));

    // An empty leaf still yields a pair.
    q.SetPropertyValue("e", "");
    EXPECT_EQ(q.GetPropertiesFlattened().back(), (std::pair<std::string, std::string>("e", "")));

    // After DeleteProperties the properties node is still usable, as the following set and read
    // show.
    q.DeleteProperties();
    EXPECT_TRUE(q.GetPropertiesFlattened().empty());
    EXPECT_QUORRA_ERROR(113, q.GetPropertyValue("a"));
    q.SetPropertyValue("again", "ok");
    EXPECT_EQ(q.GetPropertyValue("again"), "ok");
}

TEST(ModelProperties, LookupTakesTheFirstOfRepeatedKeys) {
    CQuorra q;
    // The tree is shaped directly so that "k" occurs twice; both the read and the write below
    // resolve to the first "k", while flattening lists both in tree order.
    auto& properties = CQuorraTestPeer::Tree(q).get_child("properties");
    properties.add("k", "first").add("x", "1");
    properties.add_child("k", boost::property_tree::ptree("second"));
    EXPECT_EQ(q.GetPropertyValue("k"), "first");
    q.SetPropertyValue("k.x", "changed");
    EXPECT_EQ(properties.front().second.get<std::string>("x"), "changed");
    EXPECT_EQ(q.GetPropertiesFlattened(), (List{{"k", "first"}, {"k.x", "changed"}, {"k", "second"}}));
}

TEST(ModelProperties, KeysAndValuesAreConvertedAtTheInterface) {
    CQuorra q;
    // With the default ISO-8859-1 interface the single-byte key and value round-trip as given.
    q.SetPropertyValue("caf\xE9", "\xE0 la carte");
    EXPECT_EQ(q.GetPropertyValue("caf\xE9"), "\xE0 la carte");
    q.EnableUtf8Support(true);
    // After switching to UTF-8 the same stored key and value are addressed and returned in their
    // UTF-8 form, in lookups and in flattening alike.
    EXPECT_EQ(q.GetPropertyValue("caf\xC3\xA9"), "\xC3\xA0 la carte");
    EXPECT_EQ(q.GetPropertiesFlattened(), (List{{"caf\xC3\xA9", "\xC3\xA0 la carte"}}));
}

TEST(ModelProperties, MissingPropertiesNodeIsCode114OnSetAndEmptyOnRead) {
    CQuorra q;
    // Only SetPropertyValue reports the missing node, as 114; GetPropertyValue gives 113 as for
    // any unknown key, and flattening and deleting treat the tree as empty.
    CQuorraTestPeer::Tree(q).clear();
    EXPECT_QUORRA_ERROR(114, q.SetPropertyValue("a", "1"));
    EXPECT_QUORRA_ERROR(113, q.GetPropertyValue("a"));
    EXPECT_TRUE(q.GetPropertiesFlattened().empty());
    q.DeleteProperties();  // nothing to delete, no failure
}

}  // namespace
