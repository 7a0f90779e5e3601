/*
 * Checks how JSON text becomes a DataStore tree and is written back, how members are looked up
 * with defaults, and how string input is read. Most cases compare exact text, so member order and
 * the lack of added spaces are part of what is tested. Parse failures must arrive as the
 * Foundation's own Exception.
 */
#include <Foundation/DataInput.h>
#include <Foundation/DataStore.h>
#include <Foundation/Exception.h>
#include <Foundation/JsonSerializer.h>

#include <gtest/gtest.h>

#include <string>

using namespace Zarvel;
using namespace Zarvel::Core;

namespace {

TEST(JsonSerializerTest, RoundTripsEveryKindOfValueInMemberOrder) {
    const struct {
        const char* json;
        int type;
    } cases[] = {
        {R"({"z":1,"a":2,"m":3})", DataStore::Object},
        {R"([1,"two",false,null])", DataStore::Array},
        {"true", DataStore::Bool},
        {"-9223372036854775808", DataStore::Int},
        {"2.5", DataStore::Double},
        {R"("text")", DataStore::String},
        {R"({"outer":{"inner":[{"k":"v"}],"n":-7}})", DataStore::Object},
        {R"("Grüße, ✓")", DataStore::String},
    };
    for (const auto& c : cases) {
        const DataStore tree = JsonSerializer::Deserialize(std::string(c.json));
        EXPECT_EQ(tree.GetType(), c.type) << c.json;
        EXPECT_EQ(JsonSerializer::Serialize(tree), c.json);
    }
    // This is 2^64 - 1, too large for a signed 64-bit integer, so the number is kept as a double.
    EXPECT_EQ(JsonSerializer::Deserialize(std::string("18446744073709551615")).GetType(), DataStore::Double);
}

TEST(JsonSerializerTest, RejectsWhatIsNotOneJsonValueWithTheFoundationException) {
    // Covers missing input, a page of HTML, an unclosed object, two values in a row and a string
    // with a byte that is not valid UTF-8.
    for (const std::string text : {"", "   ", "<html><body>502</body></html>", "{", "1 2", "\"\xff\""}) {
        try {
            JsonSerializer::Deserialize(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const Exception& error) {
            // An empty text would be found in any message, so a control character is searched for
            // in its place.
            EXPECT_EQ(std::string(error.what()).find(text.empty() ? "\x01" : text), std::string::npos)
                << "the message does not quote the input";
        }
    }
}

TEST(JsonSerializerTest, WritesEmptyTreesAsObjectsAndNeverThrowsOnBadText) {
    EXPECT_EQ(JsonSerializer::Serialize(DataStore()), "{}");
    DataStore body;
    body.Insert("params", DataStore::MakeObject());
    // The byte FF never occurs in UTF-8. It is written as the replacement character U+FFFD, whose
    // bytes are EF BF BD.
    body.Insert("bad", DataStore(std::string("a\xff")));
    EXPECT_EQ(JsonSerializer::Serialize(body), "{\"params\":{},\"bad\":\"a\xEF\xBF\xBD\"}");

    std::string text;
    JsonSerializer::Serialize(body, DataOutputString::Create(&text));
    EXPECT_EQ(text, JsonSerializer::Serialize(body));
}

TEST(DataStoreTest, LooksUpMembersByKindWithDefaults) {
    const DataStore tree = JsonSerializer::Deserialize(
        std::string(R"({"deletedAt":null,"exp":100.9,"neg":-100.9,"id":5000000000,"name":"n","big":1e30})"));
    // A member that is null still exists: Find returns a pointer to an empty value, while a
    // missing name gives nullptr.
    ASSERT_NE(tree.Find("deletedAt"), nullptr);
    EXPECT_TRUE(tree.Find("deletedAt")->IsEmpty());
    EXPECT_EQ(tree.Find("deletedAt")->ToString(), "");
    // The fraction is cut towards zero, so 100.9 gives 100 and -100.9 gives -100, not -101. A
    // value beyond the range, such as 1e30, ends at the limit.
    EXPECT_EQ(tree.Find("exp")->ToInt(), 100);
    EXPECT_EQ(tree.Find("neg")->ToInt(), -100);
    EXPECT_EQ(tree.Find("big")->ToInt(), INT64_MAX);
    // The type of the default selects the kind that is looked for. A member of another kind yields
    // the default, just like a missing one.
    EXPECT_EQ(tree("id", std::int64_t{-1}), 5000000000);
    EXPECT_EQ(tree("missing", std::int64_t{-1}), -1);
    EXPECT_EQ(tree("name", std::int64_t{-1}), -1) << "a text is not an integer";
    EXPECT_EQ(tree("name", std::string("d")), "n");
    EXPECT_EQ(tree("id", std::string("d")), "d");
    EXPECT_EQ(tree.Find("missing"), nullptr);

    DataStore object;
    object.Insert("a", DataStore(1));
    object.Insert("b", DataStore(2));
    object.Insert("a", DataStore(3));
    EXPECT_EQ(JsonSerializer::Serialize(object), R"({"a":3,"b":2})") << "a replaced member keeps its place";
    DataStore array = JsonSerializer::Deserialize(std::string("[1,2,3]"));
    array.Remove(1);
    // An index past the end changes nothing; only the 2 at index 1 is gone.
    array.Remove(9);
    EXPECT_EQ(JsonSerializer::Serialize(array), "[1,3]");
}

TEST(DataInputTest, ReadsRewindsAndReadsAgain) {
    const std::string text = "abc";
    const auto input = DataInputString::Create(&text);
    char buffer[4] = {};
    EXPECT_EQ(input->Read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    input->Rewind();
    // Four bytes are asked for but three exist, so the return value, not the request, tells how
    // much of the buffer is filled.
    EXPECT_EQ(input->Read(buffer, 4), 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    unsigned char byte = 0;
    EXPECT_FALSE(input->ReadByte(byte));
    input->Rewind();
    EXPECT_TRUE(input->ReadByte(byte));
    EXPECT_EQ(byte, 'a');
    // One byte has already been read, yet the whole text comes back, so ReadAll does not continue
    // from the current position.
    EXPECT_EQ(ReadAll(*input), "abc");
}

}  // namespace
