#pragma once

#include <Foundation/RefCounted.h>

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <mutex>
#include <string>

namespace Zarvel::Core {

// A lock that a shared object carries for callers that use it from several threads.
class ILockable {
public:
    virtual ~ILockable() = default;
    virtual void Lock() const = 0;
    virtual void Unlock() const = 0;
};

class LockImpl : public virtual ILockable {
public:
    void Lock() const override { mutex_.lock(); }
    void Unlock() const override { mutex_.unlock(); }

private:
    mutable std::recursive_mutex mutex_;
};

// A readable sequence of bytes with a position.
class IDataInput : public virtual RefCounted, public virtual ILockable {
public:
    virtual std::uint64_t GetSize() const = 0;
    virtual std::uint64_t GetPosition() const = 0;
    virtual void Rewind() = 0;
    // Copies up to `size` bytes from the position on; gives the number copied.
    virtual std::uint64_t Read(void* buffer, std::uint64_t size) = 0;
};

class IByteDataInput : public virtual IDataInput {
public:
    // The byte at the position, or false at the end.
    virtual bool ReadByte(unsigned char& byte) = 0;
};

// Where serialized text goes.
class IDataOutput : public virtual RefCounted, public virtual ILockable {
public:
    virtual void Write(const void* data, std::uint64_t size) = 0;
};

// Reads bytes it does not own: the memory must outlive the input.
class DataInputMemory : public IByteDataInput, public LockImpl {
public:
    static boost::intrusive_ptr<DataInputMemory> Create(const unsigned char* data, std::uint64_t size);

    std::uint64_t GetSize() const override { return size_; }
    std::uint64_t GetPosition() const override { return position_; }
    void Rewind() override { position_ = 0; }
    std::uint64_t Read(void* buffer, std::uint64_t size) override;
    bool ReadByte(unsigned char& byte) override;

private:
    DataInputMemory(const unsigned char* data, std::uint64_t size) : data_(data), size_(size) {}

    const unsigned char* data_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
};

// Reads bytes through a memory input over them; derived classes say where they are.
class ForwardingDataInput : public IByteDataInput, public LockImpl {
public:
    std::uint64_t GetSize() const override { return memory_->GetSize(); }
    std::uint64_t GetPosition() const override { return memory_->GetPosition(); }
    void Rewind() override { memory_->Rewind(); }
    std::uint64_t Read(void* buffer, std::uint64_t size) override { return memory_->Read(buffer, size); }
    bool ReadByte(unsigned char& byte) override { return memory_->ReadByte(byte); }

protected:
    ForwardingDataInput(const unsigned char* data, std::uint64_t size)
        : memory_(DataInputMemory::Create(data, size)) {}

private:
    boost::intrusive_ptr<DataInputMemory> memory_;
};

// Reads the bytes of a string it does not own: the string must outlive the input.
class DataInputString : public ForwardingDataInput {
public:
    static boost::intrusive_ptr<DataInputString> Create(const std::string* text);

private:
    explicit DataInputString(const std::string* text);
};

// Appends to a string it does not own.
class DataOutputString : public IDataOutput, public LockImpl {
public:
    static boost::intrusive_ptr<DataOutputString> Create(std::string* text);
    void Write(const void* data, std::uint64_t size) override;

private:
    explicit DataOutputString(std::string* text) : text_(text) {}

    std::string* text_;
};

// Everything from the first byte on, leaving the input at its end.
std::string ReadAll(IDataInput& input);

}  // namespace Zarvel::Core
