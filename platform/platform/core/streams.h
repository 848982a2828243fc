#pragma once
// Byte streams: the abstract stream, a memory stream and a file stream, with
// the run-time library's error classes and messages.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/text/ustring.h"

namespace plat {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
    // Read and Write move at most `count` bytes and return how many moved.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    int64_t Read(std::vector<uint8_t>& bytes, int64_t offset, int64_t count);
    int64_t Write(const std::vector<uint8_t>& bytes, int64_t offset, int64_t count);

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    virtual int64_t Size();
    virtual void SetSize(int64_t newSize);

    // Exact transfers; EReadError "Stream read error" / EWriteError
    // "Stream write error" when fewer bytes move.
    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies `count` bytes from the current position of `source`; a count of
    // 0 copies the whole source from its start.
    int64_t CopyFrom(TStream& source, int64_t count);
    // Reads everything from the current position to the end.
    std::string ReadAll();
};

class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string bytes);
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return int64_t(FData.size()); }
    void SetSize(int64_t newSize) override;

    uint8_t* Memory() { return FData.data(); }
    const std::vector<uint8_t>& Bytes() const { return FData; }
    std::string DataString() const { return std::string(FData.begin(), FData.end()); }
    void Clear();
    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& dest);
    void LoadFromFile(const String& fileName);
    void SaveToFile(const String& fileName);

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// Open modes: one access mode, or fmCreate (create or truncate, read/write).
// Sharing flags are accepted for callers that pass them and have no effect.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareDenyNone = 0x0040,
    fmShareDenyWrite = 0x0020,
    fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
    // EFOpenError "Cannot open file "<name>". <reason>" or EFCreateError
    // "Cannot create file "<name>". <reason>".
    TFileStream(const String& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    const String& FileName() const { return FFileName; }

private:
    String FFileName;
    int FHandle = -1;
};

// Whole-file helpers on byte strings.
std::string ReadFileBytes(const String& fileName);
void WriteFileBytes(const String& fileName, const std::string& bytes);
// Writes the bytes to a new temporary file in the same folder and renames
// it over `fileName`, so that a write that fails midway leaves an earlier
// file as it was (the temporary file is removed). The new file keeps the
// permissions of the file it replaces; a name that is a symbolic link is
// replaced, not written through. EFCreateError or EWriteError naming
// `fileName` on failure.
void ReplaceFileBytes(const String& fileName, std::string_view bytes);
bool FileExists(const String& fileName);

} // namespace plat
