#include "platform/settings/secrets.h"

#include <libsecret/secret.h>
#include <string.h>

#include <string>

namespace plat {

namespace {

const SecretSchema* Schema()
{
    static const SecretSchema schema = {
        "org.quillon.Settings.Secret",
        SECRET_SCHEMA_NONE,
        {
            { "key", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "name", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// True for the failures that mean no keyring answers on the session bus:
// no bus at all (also none that could be started for the display), no
// owner of the service's name, or one that cannot be started.
bool ServiceMissing(const GError* e)
{
    if (e->domain == G_IO_ERROR)
        return true; // the bus address leads nowhere
    // No bus address, and starting a bus for the display failed (no
    // dbus-launch, or it gave up): there is no bus either.
    if (e->domain == G_SPAWN_ERROR || e->domain == G_SPAWN_EXIT_ERROR)
        return true;
    if (e->domain != G_DBUS_ERROR)
        return false;
    switch (e->code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_SERVER:
    case G_DBUS_ERROR_NOT_SUPPORTED:
    case G_DBUS_ERROR_FILE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void Unavailable(bool storing)
{
    throw ESecretServiceUnavailable(storing ? u"No keyring service is running: the password is not stored"
                                            : u"No keyring service is running: the password cannot be read");
}

[[noreturn]] void Raise(GError* e, bool storing)
{
    const bool missing = ServiceMissing(e);
    const String text = UTF8ToString(e->message ? e->message : "");
    g_error_free(e);
    if (missing)
        Unavailable(storing);
    throw ESecretStoreError(u"Keyring error: %s", { text });
}

// The service first, so that a missing one gives its own message rather
// than the text of whichever call noticed.
void Connect(bool storing)
{
    GError* e = nullptr;
    SecretService* s = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &e);
    if (!s) {
        if (!e)
            Unavailable(storing);
        Raise(e, storing);
    }
    g_object_unref(s);
}

TSecretStore* GStore = nullptr;

} // namespace

void TSecretServiceStore::Store(const String& Key, const String& Name, const String& Label, const String& Secret)
{
    Connect(true);
    const std::string k = StringToUTF8(Key), n = StringToUTF8(Name), l = StringToUTF8(Label);
    std::string s = StringToUTF8(Secret);
    GError* e = nullptr;
    const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, l.c_str(), s.c_str(), nullptr,
        &e, "key", k.c_str(), "name", n.c_str(), nullptr);
    WipeSecret(s);
    if (!ok)
        Raise(e, true);
}

bool TSecretServiceStore::Lookup(const String& Key, const String& Name, String& Secret)
{
    Connect(false);
    const std::string k = StringToUTF8(Key), n = StringToUTF8(Name);
    GError* e = nullptr;
    gchar* s = secret_password_lookup_sync(Schema(), nullptr, &e, "key", k.c_str(), "name", n.c_str(), nullptr);
    if (e)
        Raise(e, false);
    if (!s)
        return false;
    Secret = UTF8ToString(s);
    secret_password_free(s); // overwrites it first
    return true;
}

void TSecretServiceStore::Clear(const String& Key, const String& Name)
{
    Connect(false);
    const std::string k = StringToUTF8(Key), n = StringToUTF8(Name);
    GError* e = nullptr;
    secret_password_clear_sync(Schema(), nullptr, &e, "key", k.c_str(), "name", n.c_str(), nullptr);
    if (e)
        Raise(e, false);
}

TSecretStore& SecretStore()
{
    static TSecretServiceStore service;
    return GStore ? *GStore : service;
}

void SetSecretStore(TSecretStore* Store)
{
    GStore = Store;
}

void WipeSecret(String& Secret) noexcept
{
    explicit_bzero(Secret.data(), Secret.size() * sizeof(char16_t));
    Secret.clear();
}

void WipeSecret(std::string& Secret) noexcept
{
    explicit_bzero(Secret.data(), Secret.size());
    Secret.clear();
}

} // namespace plat
