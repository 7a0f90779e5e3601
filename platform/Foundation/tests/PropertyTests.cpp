/*
 * Checks how PropertySerializer turns JSON into a tree of named string values, and how SetChild
 * treats a name already in use. The last argument of Deserialize selects strict mode, where a
 * parse error throws instead of returning false.
 */
#include <Foundation/Property.h>

#include <gtest/gtest.h>

#include <stdexcept>

using Zarvel::Core::Property;
using Zarvel::Core::PropertySerializer;

TEST(PropertySerializer, ReadsMembersArraysAndScalars) {
    Property tree;
    ASSERT_TRUE(PropertySerializer::Deserialize(
        R"({"en_US": "Light", "de_DE": "Hell", "n": 3, "b": true, "z": null, "list": ["a", "b"]})",
        tree, true));
    EXPECT_EQ(tree.GetChild("en_US").GetString(), "Light");
    EXPECT_EQ(tree.GetChild("de_DE").GetString(), "Hell");
    // Scalars are kept as text, so the number 3 reads as "3" and null as an empty string.
    EXPECT_EQ(tree.GetChild("n").GetString(), "3");
    EXPECT_EQ(tree.GetChild("b").GetString(), "true");
    EXPECT_EQ(tree.GetChild("z").GetString(), "");
    // Array elements become children named by their index from zero, so "1" is the second one,
    // "b".
    EXPECT_EQ(tree.GetChild("list").GetChild("1").GetString(), "b");
    EXPECT_FALSE(tree.HasChild("fr_FR"));
    EXPECT_THROW(tree.GetChild("fr_FR"), std::out_of_range);
}

TEST(PropertySerializer, ParseErrorThrowsOnlyInStrictMode) {
    Property tree;
    // Old content shows that a failed parse leaves an empty tree behind, not the previous value.
    tree.SetString("stale");
    EXPECT_THROW(PropertySerializer::Deserialize("{not json", tree, true), std::runtime_error);
    EXPECT_FALSE(PropertySerializer::Deserialize("{not json", tree, false));
    EXPECT_TRUE(tree.GetString().empty());
    EXPECT_TRUE(tree.Children().empty());
}

TEST(Property, SetChildReplacesByName) {
    Property tree;
    tree.SetChild("a", Property("1"));
    tree.SetChild("a", Property("2"));
    ASSERT_EQ(tree.Children().size(), 1u);
    EXPECT_EQ(tree.GetChild("a").GetString(), "2");
}
