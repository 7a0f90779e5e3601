#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

namespace Zarvel {
class IVaultmere;
}

namespace Zarvel::App {

// A store of single named entries of at most 254 bytes.
class ISecureStorage {
public:
    virtual ~ISecureStorage() = default;
    virtual bool GetString(const std::string& key, std::string& value) = 0;
    virtual bool SetString(const std::string& key, const std::string& value) = 0;
};

// The entries kept by the secure-string plug-in.
class SecureStorageWin : public virtual ISecureStorage {
public:
    explicit SecureStorageWin(std::unique_ptr<IVaultmere> binding);
    ~SecureStorageWin() override;

    bool GetString(const std::string& key, std::string& value) override;
    bool SetString(const std::string& key, const std::string& value) override;

private:
    std::unique_ptr<IVaultmere> binding;
};

namespace Stub {

// Answers every call with false: nothing persists.
class SecureStorage : public virtual ISecureStorage {
public:
    bool GetString(const std::string&, std::string&) override { return false; }
    bool SetString(const std::string&, const std::string&) override { return false; }
};

}  // namespace Stub

// The plug-in's store from the program folder; the stub, with one ERROR, when the plug-in
// is missing or lacks an export. The name is not used.
std::unique_ptr<ISecureStorage> CreateSecureStorage(const std::string& name);

// Texts of any length under a logical key, as pieces and a count. A value that the store
// refuses is kept in memory for the run, so a sign-in still lasts for the session.
class SecureStorageWrapper {
public:
    explicit SecureStorageWrapper(const std::string& name);
    explicit SecureStorageWrapper(std::unique_ptr<ISecureStorage> store);
    ~SecureStorageWrapper();
    SecureStorageWrapper(const SecureStorageWrapper&) = delete;
    SecureStorageWrapper& operator=(const SecureStorageWrapper&) = delete;

    std::string Get(const char* key) const;
    std::string Get(const std::string& key) const;
    // An empty value erases. False when the store refused a write: the old value, the new
    // one or "" is then what the store holds, never a mix of them. A value of more than
    // kMaxPieces pieces is refused before anything is written, and not kept.
    bool Set(const char* key, const std::string& value);

    static constexpr std::size_t kPieceSize = 254;
    static constexpr int kMaxPieces = 64;

private:
    int ReadCount(const std::string& key) const;
    bool WritePieces(const std::string& key, const std::string& value, int oldCount);

    std::unique_ptr<ISecureStorage> store;
    std::map<std::string, std::string> refused;  // values the store did not take
    std::set<std::string> reported;
};

// The entry key as the store gets it: 32 bytes or more become the Base64 of their SHA-1.
std::string MakeStorageKey(const std::string& key);

}  // namespace Zarvel::App
