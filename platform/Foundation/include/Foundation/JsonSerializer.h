#pragma once

#include <Foundation/DataInput.h>
#include <Foundation/DataStore.h>

#include <boost/intrusive_ptr.hpp>

namespace Zarvel::Core {

// JSON text (RFC 8259) to and from tree values.
class JsonSerializer {
public:
    // Never throws: an empty tree at the top is written as {}, texts that are not valid
    // UTF-8 have the bad bytes replaced.
    static void Serialize(const DataStore& tree, const boost::intrusive_ptr<IDataOutput>& output);
    static std::string Serialize(const DataStore& tree);
    // Reads the whole input; throws Zarvel::Exception for anything that is not one JSON
    // value (empty text, blanks, HTML, truncated text, trailing text, bad UTF-8). null
    // reads as an empty tree; integers beyond int64 become doubles.
    static DataStore Deserialize(const boost::intrusive_ptr<IDataInput>& input);
    static DataStore Deserialize(const std::string& text);
};

}  // namespace Zarvel::Core
