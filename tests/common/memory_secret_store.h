#pragma once
// A secret store for tests: secrets kept in memory, and a switch that makes
// it answer as a session without a keyring does.

#include <map>
#include <utility>

#include "platform/settings/secrets.h"

namespace qztest {

class MemorySecretStore : public plat::TSecretStore {
public:
    bool Available = true;
    std::map<std::pair<plat::String, plat::String>, plat::String> Secrets;

    void Store(const plat::String& Key, const plat::String& Name, const plat::String&, const plat::String& Secret) override
    {
        Check(true);
        Secrets[{ Key, Name }] = Secret;
    }
    bool Lookup(const plat::String& Key, const plat::String& Name, plat::String& Secret) override
    {
        Check(false);
        const auto it = Secrets.find({ Key, Name });
        if (it == Secrets.end())
            return false;
        Secret = it->second;
        return true;
    }
    void Clear(const plat::String& Key, const plat::String& Name) override
    {
        Check(false);
        Secrets.erase({ Key, Name });
    }

private:
    void Check(bool storing) const
    {
        if (!Available)
            throw plat::ESecretServiceUnavailable(storing
                    ? u"No keyring service is running: the password is not stored"
                    : u"No keyring service is running: the password cannot be read");
    }
};

// Installs a store for the life of the object.
class UseSecretStore {
public:
    explicit UseSecretStore(plat::TSecretStore& S) { plat::SetSecretStore(&S); }
    ~UseSecretStore() { plat::SetSecretStore(nullptr); }
};

} // namespace qztest
