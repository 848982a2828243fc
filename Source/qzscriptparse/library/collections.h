#pragma once
// The collection and container classes the standard library offers
// scripts, where the platform has no class of its own.

#include <deque>
#include <memory>
#include <vector>

#include "platform/core/lists.h"
#include "platform/settings/inifile.h"
#include "qzscriptparse/scripttypes.h"

namespace qz {

class TQzBits : public plat::TObject {
public:
    int32_t Size() const { return int32_t(FBits.size()); }
    void SetSize(int32_t N);
    // Bits beyond the size read as False; setting one grows the set.
    bool Bit(int32_t I) const;
    void SetBit(int32_t I, bool V);
    // The index of the first bit that is False (Size when none).
    int32_t OpenBit() const;

private:
    std::vector<bool> FBits;
};

class TQzCollection : public plat::TObject {
public:
    explicit TQzCollection(plat::TObject* AItemClass = nullptr)
        : ItemClass(AItemClass)
    {
    }
    plat::TObject* ItemClass;
    std::vector<plat::TObject*> Items;
};

// A component: named, with an owner that frees it.
class TQzComponent : public plat::TObject {
public:
    explicit TQzComponent(TQzComponent* AOwner = nullptr);
    ~TQzComponent() override;

    String Name;
    int32_t Tag = 0;
    TQzComponent* Owner() const { return FOwner; }
    int32_t ComponentCount() const { return int32_t(FComponents.size()); }
    TQzComponent* Component(int32_t I) const;

private:
    TQzComponent* FOwner;
    std::vector<TQzComponent*> FComponents;
};

// Lists of objects for scripts: they never own the objects (the script's
// parser or the host does).
class TQzObjectListNoOwn : public plat::TObject {
public:
    std::vector<plat::TObject*> Items;
};

class TQzObjectStack : public plat::TObject {
public:
    std::vector<plat::TObject*> Items;
};

class TQzObjectQueue : public plat::TObject {
public:
    std::deque<plat::TObject*> Items;
};

// The INI file class of scripts (TIniFile).
class TQzIniFile : public plat::TIniFile {
public:
    using TIniFile::TIniFile;
};

// A zip archive (libzip): opened for reading, writing or both.
class TQzZipFile : public plat::TObject {
public:
    ~TQzZipFile() override;
    // Mode 0: read, 1: write (a new archive), 2: read and write.
    void Open(const String& FileName, int32_t Mode);
    void Close();
    void Add(const String& FileName, const String& ArchiveFileName);
    void AddText(const String& Text, const String& ArchiveFileName);
    void Extract(const String& ArchiveFileName, const String& Path);
    void ExtractAll(const String& Path);
    String ReadText(const String& ArchiveFileName);
    int32_t FileCount() const;
    String FileName(int32_t Index) const;

private:
    void* FZip = nullptr;
    void CheckOpen() const;
};

} // namespace qz
