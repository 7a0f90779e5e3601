/*
 * Cuts texts into pieces that fit the store, keeps each under a key of its own beside a count, and
 * joins them again on reading. Get reads as many pieces as the count says, so WritePieces sets the
 * count last. A value that the store did not take goes into `refused`, which Get asks first, until
 * a later Set of that key succeeds or is turned down for its length. CreateSecureStorage supplies
 * the store and falls back to the stub on an exception.
 */
#include <SecureStorage/SecureStorageWrapper.h>

#include <VaultmereInt/Vaultmere.h>

#include <Foundation/AppLocations.h>
#include <Foundation/Base64.h>
#include <Foundation/DyLib.h>

#include <glog/logging.h>

#include <QCryptographicHash>
#include <QString>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace Zarvel::App {

std::string MakeStorageKey(const std::string& key) {
    // Base64 of the 20 hash bytes has 28 characters, so hashed keys are below the limit too.
    if (key.size() < 32) {
        return key;
    }
    // The way through QString replaces bytes that are not valid UTF-8 before hashing. Hashing the
    // raw bytes would give such keys another name, and their stored entries would no longer be
    // found.
    const QByteArray repaired = QString::fromUtf8(key.data(), static_cast<int>(key.size())).toUtf8();
    return Core::Base64::Encode(QCryptographicHash::hash(repaired, QCryptographicHash::Sha1).toStdString());
}

namespace {

// The suffix counts towards the length: a key of 28 bytes is hashed with "_cnt" (32 bytes) but
// stays readable with "_0" (30 bytes).
std::string CountKey(const std::string& key) { return MakeStorageKey(key + "_cnt"); }
std::string PieceKey(const std::string& key, int index) { return MakeStorageKey(key + "_" + std::to_string(index)); }

}  // namespace

SecureStorageWin::SecureStorageWin(std::unique_ptr<IVaultmere> binding) : binding(std::move(binding)) {}

SecureStorageWin::~SecureStorageWin() = default;

bool SecureStorageWin::GetString(const std::string& key, std::string& value) {
    return binding->GetSecureString(key, value);
}

bool SecureStorageWin::SetString(const std::string& key, const std::string& value) {
    return binding->SetSecureString(key, value);
}

std::unique_ptr<ISecureStorage> CreateSecureStorage(const std::string&) {
    const ioPath folder = Core::AppLocations::GetLocations().GetProgramFolder();
    const std::string tried = (folder / Vaultmere::FileName()).utf8string();
    try {
        // Nothing is loaded from a folder that depends on the working directory.
        if (folder.utf8string().empty() || folder.utf8string().front() != '/') {
            throw std::runtime_error("the program folder is not an absolute path");
        }
        // Both exports must be there before anything relies on the store.
        Core::DyLib probe;
        // If the probe cannot open the file, the export check is skipped and CreateVaultmere
        // decides the outcome.
        if (probe.Open(tried)) {
            for (const char* name : {"GetSecureString", "SetSecureString"}) {
                if (!probe.GetProc(name)) {
                    throw std::runtime_error(std::string("Failed to get method ") + name);
                }
            }
        }
        return std::make_unique<SecureStorageWin>(CreateVaultmere(folder, 1));
    } catch (const std::exception& error) {
        LOG(ERROR) << "Secure storage is unavailable: " << error.what() << " (" << tried
                   << "); a sign-in lasts for this session only";
    }
    return std::make_unique<Stub::SecureStorage>();
}

SecureStorageWrapper::SecureStorageWrapper(const std::string& name) : store(CreateSecureStorage(name)) {}

SecureStorageWrapper::SecureStorageWrapper(std::unique_ptr<ISecureStorage> store) : store(std::move(store)) {}

SecureStorageWrapper::~SecureStorageWrapper() = default;

// Returns 0 for a missing count or one above kMaxPieces. Text after the number only warns: "12x"
// still gives 12. A negative count is passed on, and the loops over it then run zero times.
int SecureStorageWrapper::ReadCount(const std::string& key) const {
    std::string text;
    if (!store->GetString(CountKey(key), text)) {
        return 0;
    }
    // strtoll sets errno only on failure, so a value left from an earlier call would look like an
    // overflow.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    long long count = number;
    bool valid = end != text.c_str() && *end == '\0' && errno != ERANGE;
    if (number > INT_MAX || number < INT_MIN) {
        valid = false;
        // Clamped so that the cast to int below cannot change the value; INT_MAX then fails the
        // kMaxPieces test and gives 0.
        count = number > 0 ? INT_MAX : INT_MIN;
    }
    if (!valid) {
        LOG(WARNING) << "Invalid conversion of VALUE: " << text << " to number";
    }
    if (count > kMaxPieces) {
        LOG(WARNING) << "Stored piece count " << count << " exceeds " << kMaxPieces << "; the value is ignored";
        return 0;
    }
    return static_cast<int>(count);
}

std::string SecureStorageWrapper::Get(const std::string& key) const {
    // Must come before the store, which may hold the old value or nothing after a refused write.
    if (const auto kept = refused.find(key); kept != refused.end()) {
        return kept->second;
    }
    std::string value;
    const int count = ReadCount(key);
    for (int i = 0; i < count; ++i) {
        // New in each round, so a failed read cannot add the previous piece again.
        std::string piece;
        store->GetString(PieceKey(key, i), piece);
        value += piece;
    }
    return value;
}

std::string SecureStorageWrapper::Get(const char* key) const { return Get(std::string(key)); }

bool SecureStorageWrapper::WritePieces(const std::string& key, const std::string& value, int oldCount) {
    // The count goes to "0" first and to N last, so a reader never sees old and new mixed.
    if (!store->SetString(CountKey(key), "0")) {
        return false;
    }
    if (value.empty()) {
        // The count is already "0", so the value reads as "" even if clearing stops halfway.
        for (int i = 0; i < oldCount; ++i) {
            if (!store->SetString(PieceKey(key, i), "")) {
                return false;
            }
        }
        return true;
    }
    int pieces = 0;
    // 600 bytes become pieces 0, 1 and 2 of 254, 254 and 92 bytes, and the count "3". The cut may
    // fall inside a UTF-8 character; joining the pieces restores it.
    for (std::size_t start = 0; start < value.size(); start += kPieceSize, ++pieces) {
        if (!store->SetString(PieceKey(key, pieces), value.substr(start, kPieceSize))) {
            return false;
        }
    }
    return store->SetString(CountKey(key), std::to_string(pieces));
}

bool SecureStorageWrapper::Set(const char* key, const std::string& value) {
    const std::string logical(key);
    // The limit is 254 * 64 = 16256 bytes; a value of exactly that size is still stored.
    if (value.size() > kPieceSize * kMaxPieces) {
        // More pieces than Get reads back: refused, and not kept in memory either, so that the
        // caller does not rely on a value that the next run would not find.
        refused.erase(logical);
        LOG(ERROR) << "The value for \"" << logical << "\" is longer than " << kPieceSize * kMaxPieces
                   << " bytes and is not stored";
        return false;
    }
    // Read before WritePieces sets the count to "0", which would lose the number of pieces to
    // clear. Only erasing needs it.
    const int oldCount = value.empty() ? ReadCount(logical) : 0;
    if (WritePieces(logical, value, oldCount)) {
        refused.erase(logical);
        return true;
    }
    // An empty value is kept too, so a refused erase still reads as "" in this session.
    refused[logical] = value;
    // insert reports true only the first time, which limits the log to one ERROR for each key.
    if (reported.insert(logical).second) {
        LOG(ERROR) << "The secure store refused \"" << logical << "\"; it is kept for this session only";
    }
    return false;
}

}  // namespace Zarvel::App
