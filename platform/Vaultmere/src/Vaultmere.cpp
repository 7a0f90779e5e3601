// The secure-string plug-in: each entry is one item of the desktop secret service, in the
// user's default collection. Values travel as bytes, at most 255 of them.

#include <glog/logging.h>

#include <libsecret/secret.h>

#include <atomic>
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
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
        LOG(WARNING) << "No secret service is reachable: " << error->message;
    }
    g_error_free(error);
}

bool IsText(const char* text) { return text && g_utf8_validate(text, -1, nullptr); }

// One connection to the secret service for the whole run, made by the first read or write;
// null when there is no session bus. Without one, GLib's attempt to start a bus forks the
// program (to run dbus-launch), and each entry read by itself would fork it again.
SecretService* Service() {
    static SecretService* const service = [] {
        GError* error = nullptr;
        SecretService* connected = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
        Report(error);
        return connected;
    }();
    return service;
}

GHashTable* Attributes(const char* key) { return secret_attributes_build(Schema(), "entry", key, nullptr); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) bool GetSecureString(const char* key, char* value) {
    if (!IsText(key) || !value) {
        return false;
    }
    SecretService* service = Service();
    if (!service) {
        return false;
    }
    GError* error = nullptr;
    GHashTable* attributes = Attributes(key);
    SecretValue* found = secret_service_lookup_sync(service, Schema(), attributes, nullptr, &error);
    g_hash_table_unref(attributes);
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
    SecretService* service = Service();
    if (!service) {
        return false;
    }
    SecretValue* secret = secret_value_new(value, static_cast<gssize>(std::strlen(value)), "application/octet-stream");
    const std::string label = std::string("Zarvel sign-in (") + key + ")";
    GError* error = nullptr;
    GHashTable* attributes = Attributes(key);
    const gboolean stored = secret_service_store_sync(service, Schema(), attributes, SECRET_COLLECTION_DEFAULT,
                                                      label.c_str(), secret, nullptr, &error);
    g_hash_table_unref(attributes);
    secret_value_unref(secret);
    Report(error);
    return stored;
}

}  // extern "C"
