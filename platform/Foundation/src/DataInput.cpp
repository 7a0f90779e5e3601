/*
 * Reads bytes from memory or a string through a moving position, and appends written bytes to a
 * string. ReadAll sits on top and drains an input from its start into one string.
 */
#include <Foundation/DataInput.h>

#include <algorithm>
#include <cstring>

namespace Zarvel::Core {

boost::intrusive_ptr<DataInputMemory> DataInputMemory::Create(const unsigned char* data, std::uint64_t size) {
    return boost::intrusive_ptr<DataInputMemory>(new DataInputMemory(data, size));
}

std::uint64_t DataInputMemory::Read(void* buffer, std::uint64_t size) {
    // position_ never passes size_, so the subtraction cannot wrap. With size_ 10 and position_ 8,
    // a request for 5 bytes yields 2, and the next one 0.
    const std::uint64_t count = std::min(size, size_ - position_);
    // An empty input may have a null data pointer, which memcpy must not be given.
    if (count > 0) {
        std::memcpy(buffer, data_ + position_, count);
        position_ += count;
    }
    return count;
}

bool DataInputMemory::ReadByte(unsigned char& byte) {
    if (position_ >= size_) {
        return false;
    }
    byte = data_[position_++];
    return true;
}

DataInputString::DataInputString(const std::string* text)
    : ForwardingDataInput(reinterpret_cast<const unsigned char*>(text->data()), text->size()) {}

boost::intrusive_ptr<DataInputString> DataInputString::Create(const std::string* text) {
    return boost::intrusive_ptr<DataInputString>(new DataInputString(text));
}

boost::intrusive_ptr<DataOutputString> DataOutputString::Create(std::string* text) {
    return boost::intrusive_ptr<DataOutputString>(new DataOutputString(text));
}

void DataOutputString::Write(const void* data, std::uint64_t size) {
    text_->append(static_cast<const char*>(data), size);
}

std::string ReadAll(IDataInput& input) {
    input.Rewind();
    std::string text(input.GetSize(), '\0');
    // Cuts the text to what was really read, so a short read leaves no trailing zero bytes.
    text.resize(input.Read(text.data(), text.size()));
    return text;
}

}  // namespace Zarvel::Core
