/*
 * Keeps byte blocks in one process-wide ordered map. Identifiers are normalised on construction,
 * so equal spellings meet at one key. Registering, removing and loading each hold the table's
 * mutex throughout.
 */
#include "platform/core/resources.h"

#include <map>
#include <mutex>
#include <utility>

namespace plat {

TResourceId::TResourceId(StringView name)
{
    int32_t number = 0;
    // "#10" becomes the number 10, equal to TResourceId(10); "#" alone and "#-5" stay texts.
    const bool digits = name.size() > 1 && name[0] == u'#'
        && name.substr(1).find_first_not_of(u"0123456789") == StringView::npos;
    // Digits that fail to convert also fall through to a text name, "#" included.
    if (digits && TryStrToInt(name.substr(1), number)) {
        FIsNumber = true;
        FNumber = number;
    } else
        FName = UpperCase(name);
}

namespace {

struct TResources {
    std::mutex Lock;
    std::map<std::pair<TResourceId, TResourceId>, std::vector<uint8_t>> Items;
};

// Never freed: the loader thread may read while the process ends.
TResources& Resources()
{
    static TResources* resources = new TResources;
    return *resources;
}

} // namespace

void RegisterResource(const TResourceId& name, const TResourceId& type, std::vector<uint8_t> bytes)
{
    TResources& r = Resources();
    std::lock_guard<std::mutex> g(r.Lock);
    r.Items[{ name, type }] = std::move(bytes);
}

bool UnregisterResource(const TResourceId& name, const TResourceId& type)
{
    TResources& r = Resources();
    std::lock_guard<std::mutex> g(r.Lock);
    return r.Items.erase({ name, type }) > 0;
}

bool LoadResource(const TResourceId& name, const TResourceId& type, std::vector<uint8_t>& bytes)
{
    TResources& r = Resources();
    std::lock_guard<std::mutex> g(r.Lock);
    auto it = r.Items.find({ name, type });
    if (it == r.Items.end())
        return false;
    // Copied under the lock, so the caller's bytes outlive a later replacement or removal.
    bytes = it->second;
    return true;
}

} // namespace plat
