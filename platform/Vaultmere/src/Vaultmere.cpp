// The secure-string plug-in: each entry is one item of the desktop secret service, in the
// user's default collection. Values travel as bytes, at most 255 of them.

#include <glog/logging.h>

#include <libsecret/secret.h>

#include <cstring>
#include <string>

namespace {

constexpr std::size_t kMaxValue = 255;

const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "com.zarvel.Vaultmere", SECRET_SCHEMA_NONE, {{"entry", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}, 0,
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// A missing entry is no error; anything else is worth one line per run.
void Report(GError* error) {
    if (!error) {
        return;
    }
    static bool reported = false;
    if (!reported) {
        reported = true;
        LOG(WARNING) << "No secret service is reachable: " << error->message;
    }
    g_error_free(error);
}

bool IsText(const char* text) { return text && g_utf8_validate(text, -1, nullptr); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool GetSecureString(const char* key, char* value) {
    if (!IsText(key) || !value) {
        return false;
    }
    GError* error = nullptr;
    SecretValue* found = secret_password_lookup_binary_sync(Schema(), nullptr, &error, "entry", key, nullptr);
    if (!found) {
        Report(error);
        return false;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(found, &length);
    const bool fits = length <= kMaxValue && std::memchr(bytes, '\0', length) == nullptr;
    if (fits) {
        std::memcpy(value, bytes, length);
        value[length] = '\0';
    }
    secret_value_unref(found);
    return fits;
}

__attribute__((visibility("default"))) bool SetSecureString(const char* key, const char* value) {
    if (!IsText(key) || !value || std::strlen(value) > kMaxValue) {
        return false;
    }
    SecretValue* secret = secret_value_new(value, static_cast<gssize>(std::strlen(value)), "application/octet-stream");
    const std::string label = std::string("Zarvel sign-in (") + key + ")";
    GError* error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                              secret, nullptr, &error, "entry", key, nullptr);
    secret_value_unref(secret);
    Report(error);
    return stored;
}

}  // extern "C"
