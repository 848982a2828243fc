#pragma once
// Secrets of the user (passwords of accounts the library logs in to) kept
// in the desktop's keyring, the freedesktop Secret Service, through
// libsecret: encrypted by the keyring, never in a settings file, and never
// written to a log or a message by this code.
//
// A secret is filed under a settings key ("Quillon\QZEMAILFORM") and a value
// name ("SMTPPASS"), as the settings store files its values. Without a
// running keyring service nothing is stored, and ESecretServiceUnavailable
// says so.

#include <string>

#include "platform/core/exceptions.h"
#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace plat {

PLAT_DECLARE_EXCEPTION(ESecretStoreError, Exception)
// "No keyring service is running: the password is not stored" (storing) or
// "... the password cannot be read" (reading, deleting).
PLAT_DECLARE_EXCEPTION(ESecretServiceUnavailable, ESecretStoreError)

class TSecretStore : public TObject {
public:
    // Keeps Secret under (Key, Name), replacing what was kept there; Label
    // is what the keyring's own tools show for it.
    virtual void Store(const String& Key, const String& Name, const String& Label, const String& Secret) = 0;
    // False, Secret left as it was, when nothing is kept there.
    virtual bool Lookup(const String& Key, const String& Name, String& Secret) = 0;
    // Nothing happens when nothing is kept there.
    virtual void Clear(const String& Key, const String& Name) = 0;
};

// The Secret Service of the session bus. Its failures other than a missing
// service are ESecretStoreError "Keyring error: <the service's text>".
class TSecretServiceStore : public TSecretStore {
public:
    void Store(const String& Key, const String& Name, const String& Label, const String& Secret) override;
    bool Lookup(const String& Key, const String& Name, String& Secret) override;
    void Clear(const String& Key, const String& Name) override;
};

// The store the library uses: the Secret Service unless a program (or a
// test) set another; SetSecretStore(nullptr) goes back to it. The store set
// is not owned and must outlive its use.
TSecretStore& SecretStore();
void SetSecretStore(TSecretStore* Store);

// Overwrites a secret's characters before its memory goes back to the heap.
void WipeSecret(String& Secret) noexcept;
void WipeSecret(std::string& Secret) noexcept;

} // namespace plat
