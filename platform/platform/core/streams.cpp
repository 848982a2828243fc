/*
 * Moves bytes between callers and either a memory buffer or a POSIX file descriptor. The base
 * stream builds exact transfers, copying and size queries on the virtual Read, Write and Seek, so
 * each concrete stream supplies those and keeps one current position that they all share.
 * Low-level transfers report a short count, and the buffer calls turn that into an exception.
 * ReplaceFileBytes works outside the streams: it creates a temporary file, writes, syncs, closes
 * and renames it in that order, while a scope object cleans up whenever a step fails.
 */
#include "platform/core/streams.h"
#include "platform/core/replacefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

#include "platform/core/exceptions.h"

namespace plat {

int64_t TStream::Read(std::vector<uint8_t>& bytes, int64_t offset, int64_t count)
{
    // The range is checked before the pointer is formed. For a vector of 4 bytes, offset 3 with
    // count 2 reaches 5 and raises.
    if (offset < 0 || count < 0 || offset + count > int64_t(bytes.size()))
        throw EArgumentException(u"Invalid buffer range");
    return Read(bytes.data() + offset, count);
}

int64_t TStream::Write(const std::vector<uint8_t>& bytes, int64_t offset, int64_t count)
{
    if (offset < 0 || count < 0 || offset + count > int64_t(bytes.size()))
        throw EArgumentException(u"Invalid buffer range");
    return Write(bytes.data() + offset, count);
}

int64_t TStream::Size()
{
    // The size is found by moving to the end, so the old position is saved first and restored;
    // otherwise a size query during reading would skip the remaining data.
    int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return end;
}

void TStream::SetSize(int64_t)
{
    throw EStreamError(u"Stream size cannot be changed");
}

void TStream::ReadBuffer(void* buffer, int64_t count)
{
    // A count of zero or less leaves the buffer untouched. When a short read raises, the bytes
    // already moved stay consumed.
    if (count > 0 && Read(buffer, count) != count)
        throw EReadError(u"Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count)
{
    if (count > 0 && Write(buffer, count) != count)
        throw EWriteError(u"Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count)
{
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    int64_t done = 0;
    // The extra byte keeps the buffer non-empty even for an empty source. Copying 100000 bytes
    // takes two rounds, of 65537 and 34463.
    std::vector<uint8_t> buf(size_t(std::min<int64_t>(count, 1 << 16)) + 1);
    while (done < count) {
        int64_t n = std::min<int64_t>(count - done, int64_t(buf.size()));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        done += n;
    }
    return done;
}

std::string TStream::ReadAll()
{
    std::string out;
    char buf[65536];
    for (;;) {
        int64_t n = Read(buf, sizeof buf);
        // A partly filled buffer does not end the loop; it takes a return of zero or less.
        if (n <= 0)
            break;
        out.append(buf, size_t(n));
    }
    return out;
}

TMemoryStream::TMemoryStream(std::string bytes)
    : FData(bytes.begin(), bytes.end())
{
}

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    // Seek may leave the position beyond the data. Testing for that here also keeps the
    // subtraction below positive.
    if (count <= 0 || FPosition >= int64_t(FData.size()))
        return 0;
    int64_t n = std::min<int64_t>(count, int64_t(FData.size()) - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, size_t(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // Writing past the end grows the data, and resize zeroes any gap. With 4 bytes held, writing 2
    // at position 6 gives 8 bytes, of which those at 4 and 5 are zero.
    if (FPosition + count > int64_t(FData.size()))
        FData.resize(size_t(FPosition + count));
    std::memcpy(FData.data() + FPosition, buffer, size_t(count));
    FPosition += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    switch (origin) {
    case TSeekOrigin::soBeginning: FPosition = offset; break;
    case TSeekOrigin::soCurrent: FPosition += offset; break;
    case TSeekOrigin::soEnd: FPosition = int64_t(FData.size()) + offset; break;
    }
    // Just the lower side is limited: seeking -10 from the end of 4 bytes gives -6 and lands on 0,
    // while a position past the end is kept for Write to fill.
    if (FPosition < 0)
        FPosition = 0;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    FData.resize(size_t(std::max<int64_t>(newSize, 0)));
    if (FPosition > newSize)
        FPosition = newSize;
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& source)
{
    // The source is rewound, so its earlier position is lost and it ends up at its end.
    source.SetPosition(0);
    int64_t n = source.Size();
    FData.resize(size_t(n));
    if (n)
        source.ReadBuffer(FData.data(), n);
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& dest)
{
    // The whole content goes out whatever the current position here, and lands at the current
    // position of `dest`.
    if (!FData.empty())
        dest.WriteBuffer(FData.data(), int64_t(FData.size()));
}

void TMemoryStream::LoadFromFile(const String& fileName)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const String& fileName)
{
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
}

TFileStream::TFileStream(const String& fileName, uint16_t mode)
    : FFileName(fileName)
{
    std::string path = StringToUTF8(fileName);
    // fmCreate is compared as a whole before the mask below, because its low two bits are 0 and
    // would select read-only access.
    if (mode == fmCreate) {
        FHandle = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (FHandle < 0)
            throw EFCreateError(u"Cannot create file \"%s\". %s", { fileName, std::string(std::strerror(errno)) });
        return;
    }
    int flags = O_CLOEXEC;
    // The low two bits hold the access mode. fmOpenRead with fmShareDenyWrite is 0x20, which masks
    // to 0 and opens read-only.
    switch (mode & 3) {
    case fmOpenWrite: flags |= O_WRONLY; break;
    case fmOpenReadWrite: flags |= O_RDWR; break;
    default: flags |= O_RDONLY; break;
    }
    FHandle = ::open(path.c_str(), flags);
    if (FHandle >= 0) {
        struct stat st;
        // POSIX lets a directory be opened for reading, so it is refused here. The handle must be
        // closed now because a throwing constructor runs no destructor, and errno is set after
        // close, which may change it.
        if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(FHandle);
            FHandle = -1;
            errno = EISDIR;
        }
    }
    if (FHandle < 0)
        throw EFOpenError(u"Cannot open file \"%s\". %s", { fileName, std::string(std::strerror(errno)) });
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    int64_t done = 0;
    // One system call may move fewer bytes than asked, so the loop goes on until the count is met,
    // the data ends or an error occurs. A call interrupted by a signal is repeated.
    while (done < count) {
        ssize_t n = ::read(FHandle, static_cast<char*>(buffer) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count)
{
    int64_t done = 0;
    while (done < count) {
        ssize_t n = ::write(FHandle, static_cast<const char*>(buffer) + done, size_t(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence
        = origin == TSeekOrigin::soBeginning ? SEEK_SET : (origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END);
    off_t r = ::lseek(FHandle, off_t(offset), whence);
    // Failure comes back as -1 and not as an exception, for instance on a pipe, which cannot seek.
    return r < 0 ? -1 : int64_t(r);
}

void TFileStream::SetSize(int64_t newSize)
{
    if (::ftruncate(FHandle, off_t(newSize)) != 0)
        throw EStreamError(u"Cannot set the size of file \"%s\". %s", { FFileName, std::string(std::strerror(errno)) });
    // ftruncate does not move the file offset; without this a write after shrinking would leave a
    // gap of zeros.
    if (Position() > newSize)
        SetPosition(newSize);
}

std::string ReadFileBytes(const String& fileName)
{
    TFileStream f(fileName, fmOpenRead | fmShareDenyNone);
    return f.ReadAll();
}

void WriteFileBytes(const String& fileName, const std::string& bytes)
{
    // The old content is gone once the file opens; ReplaceFileBytes keeps it until the new bytes
    // are complete.
    TFileStream f(fileName, fmCreate);
    f.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

namespace {

// Closes the temporary file and, unless it was renamed into place,
// removes it.
struct TTemporaryFile {
    // Stays empty until CreateBeside succeeds, so the destructor has nothing to remove before
    // then.
    std::string Path;
    int Handle = -1;
    bool Renamed = false;
    ~TTemporaryFile()
    {
        if (Handle >= 0)
            ::close(Handle);
        if (!Renamed && !Path.empty())
            ::unlink(Path.c_str());
    }
};

// A new file beside `target` named "." + its name + a random suffix,
// created exclusively, so that no other file is ever opened in its place.
// Mode 0666 lets the process's umask decide, as a plain create would.
bool CreateBeside(const std::string& target, TTemporaryFile& Temp, mode_t Mode = 0666)
{
    static std::atomic<unsigned> counter { 0 };
    const size_t slash = target.rfind('/');
    // The folder keeps its slash, and a bare name gives an empty folder, meaning the working
    // directory. Staying in the target's folder matters because rename cannot cross file systems.
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id separates processes and the counter separates calls within one; the
        // random part helps against leftovers of earlier runs. A target "/tmp/a.txt" in process
        // 812 may give "/tmp/.a.txt.812-0-5309.tmp".
        const std::string path = folder + "." + name + "." + std::to_string(::getpid()) + "-"
            + std::to_string(counter++) + "-" + std::to_string(random() % 1000000) + ".tmp";
        const int h = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
        if (h >= 0) {
            Temp.Path = path;
            Temp.Handle = h;
            return true;
        }
        // Another name helps just when this one is taken. Other errors leave errno set for the
        // caller's message.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool WriteAll(int Handle, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(Handle, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for the caller's message.
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

} // namespace

void ReplaceFileBytes(const String& fileName, std::string_view bytes)
{
    ReplaceFileBytes(fileName, bytes, -1);
}

void ReplaceFileBytes(const String& fileName, std::string_view bytes, int mode)
{
    const std::string target = StringToUTF8(fileName);
    const auto fail = [&fileName](bool create) {
        const std::string reason = std::strerror(errno);
        if (create)
            throw EFCreateError(u"Cannot create file \"%s\". %s", { fileName, reason });
        throw EWriteError(u"Cannot write file \"%s\". %s", { fileName, reason });
    };
    struct stat old;
    // lstat looks at a symbolic link itself, so a link does not count as a regular file and lends
    // no permissions.
    const bool replacing = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    TTemporaryFile temp;
    // A file of restricted mode is made so from the start: bits granted and
    // taken back later would let another user open it in between.
    if (!CreateBeside(target, temp, mode >= 0 ? mode_t(mode) : 0666))
        fail(true);
    // The umask may have removed bits at creation, so they are set again exactly. The mask 07777
    // drops the file type from the old mode.
    if (mode >= 0)
        ::fchmod(temp.Handle, mode_t(mode));
    else if (replacing)
        ::fchmod(temp.Handle, old.st_mode & 07777);
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (!WriteAll(temp.Handle, bytes) || ::fsync(temp.Handle) != 0)
        fail(false);
    // The handle leaves `temp` before closing, so a failed close is not repeated by the destructor
    // on a number that may already belong to another file.
    const int h = std::exchange(temp.Handle, -1);
    if (::close(h) != 0)
        fail(false);
    // The rename is atomic: a reader opening the name finds either the old file or the complete
    // new one.
    if (::rename(temp.Path.c_str(), target.c_str()) != 0)
        fail(true);
    temp.Renamed = true;
}

bool FileExists(const String& fileName)
{
    struct stat st;
    // stat follows links, so a link to a regular file counts, while a directory or a failed lookup
    // gives false.
    return ::stat(StringToUTF8(fileName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace plat
