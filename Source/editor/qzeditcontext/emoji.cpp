// The emoji pictures, assembled into the program whole.

#include "qzeditcontext/emoji.h"

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/core/resources.h"
#include "qzeditcontext_emoji.h"

// Places one picture in the program's read-only data while assembling. For n = 62976 it reads
// X62976.png from QZ_EMOJI_DIR and puts the global labels qz_emoji_62976 and qz_emoji_62976_end
// around its bytes. QZ_EMOJI_DIR must be a string literal, as it is joined to its neighbours. The
// zero byte comes after the end label, so it is no part of the picture. The .previous returns to
// the section that was current before; without it, whatever the compiler emits next would land in
// .rodata. A picture that cannot be read stops the build, not the running program.
#define QZ_EMOJI_BLOB(n)                                                                                               \
    __asm__(".section .rodata\n.balign 16\n.global qz_emoji_" #n "\nqz_emoji_" #n ":\n.incbin \"" QZ_EMOJI_DIR      \
            "/X" #n ".png\"\n.global qz_emoji_" #n "_end\nqz_emoji_" #n "_end:\n.byte 0\n.previous\n")

// One line per picture, 42 in all, from 62976 to 63017. Each number appears in three places: here,
// in the declarations below and in kEmoji. A number added only here is built into the program but
// never registered, while one added only to the other two fails at link time.
QZ_EMOJI_BLOB(62976);
QZ_EMOJI_BLOB(62977);
QZ_EMOJI_BLOB(62978);
QZ_EMOJI_BLOB(62979);
QZ_EMOJI_BLOB(62980);
QZ_EMOJI_BLOB(62981);
QZ_EMOJI_BLOB(62982);
QZ_EMOJI_BLOB(62983);
QZ_EMOJI_BLOB(62984);
QZ_EMOJI_BLOB(62985);
QZ_EMOJI_BLOB(62986);
QZ_EMOJI_BLOB(62987);
QZ_EMOJI_BLOB(62988);
QZ_EMOJI_BLOB(62989);
QZ_EMOJI_BLOB(62990);
QZ_EMOJI_BLOB(62991);
QZ_EMOJI_BLOB(62992);
QZ_EMOJI_BLOB(62993);
QZ_EMOJI_BLOB(62994);
QZ_EMOJI_BLOB(62995);
QZ_EMOJI_BLOB(62996);
QZ_EMOJI_BLOB(62997);
QZ_EMOJI_BLOB(62998);
QZ_EMOJI_BLOB(62999);
QZ_EMOJI_BLOB(63000);
QZ_EMOJI_BLOB(63001);
QZ_EMOJI_BLOB(63002);
QZ_EMOJI_BLOB(63003);
QZ_EMOJI_BLOB(63004);
QZ_EMOJI_BLOB(63005);
QZ_EMOJI_BLOB(63006);
QZ_EMOJI_BLOB(63007);
QZ_EMOJI_BLOB(63008);
QZ_EMOJI_BLOB(63009);
QZ_EMOJI_BLOB(63010);
QZ_EMOJI_BLOB(63011);
QZ_EMOJI_BLOB(63012);
QZ_EMOJI_BLOB(63013);
QZ_EMOJI_BLOB(63014);
QZ_EMOJI_BLOB(63015);
QZ_EMOJI_BLOB(63016);
QZ_EMOJI_BLOB(63017);

// C linkage keeps the names exactly as the assembler labels spell them. They are declared as
// arrays, so that the name itself stands for the label's address; declared as pointers, they would
// take the first bytes of the PNG for an address.
extern "C" const uint8_t qz_emoji_62976[], qz_emoji_62976_end[];
extern "C" const uint8_t qz_emoji_62977[], qz_emoji_62977_end[];
extern "C" const uint8_t qz_emoji_62978[], qz_emoji_62978_end[];
extern "C" const uint8_t qz_emoji_62979[], qz_emoji_62979_end[];
extern "C" const uint8_t qz_emoji_62980[], qz_emoji_62980_end[];
extern "C" const uint8_t qz_emoji_62981[], qz_emoji_62981_end[];
extern "C" const uint8_t qz_emoji_62982[], qz_emoji_62982_end[];
extern "C" const uint8_t qz_emoji_62983[], qz_emoji_62983_end[];
extern "C" const uint8_t qz_emoji_62984[], qz_emoji_62984_end[];
extern "C" const uint8_t qz_emoji_62985[], qz_emoji_62985_end[];
extern "C" const uint8_t qz_emoji_62986[], qz_emoji_62986_end[];
extern "C" const uint8_t qz_emoji_62987[], qz_emoji_62987_end[];
extern "C" const uint8_t qz_emoji_62988[], qz_emoji_62988_end[];
extern "C" const uint8_t qz_emoji_62989[], qz_emoji_62989_end[];
extern "C" const uint8_t qz_emoji_62990[], qz_emoji_62990_end[];
extern "C" const uint8_t qz_emoji_62991[], qz_emoji_62991_end[];
extern "C" const uint8_t qz_emoji_62992[], qz_emoji_62992_end[];
extern "C" const uint8_t qz_emoji_62993[], qz_emoji_62993_end[];
extern "C" const uint8_t qz_emoji_62994[], qz_emoji_62994_end[];
extern "C" const uint8_t qz_emoji_62995[], qz_emoji_62995_end[];
extern "C" const uint8_t qz_emoji_62996[], qz_emoji_62996_end[];
extern "C" const uint8_t qz_emoji_62997[], qz_emoji_62997_end[];
extern "C" const uint8_t qz_emoji_62998[], qz_emoji_62998_end[];
extern "C" const uint8_t qz_emoji_62999[], qz_emoji_62999_end[];
extern "C" const uint8_t qz_emoji_63000[], qz_emoji_63000_end[];
extern "C" const uint8_t qz_emoji_63001[], qz_emoji_63001_end[];
extern "C" const uint8_t qz_emoji_63002[], qz_emoji_63002_end[];
extern "C" const uint8_t qz_emoji_63003[], qz_emoji_63003_end[];
extern "C" const uint8_t qz_emoji_63004[], qz_emoji_63004_end[];
extern "C" const uint8_t qz_emoji_63005[], qz_emoji_63005_end[];
extern "C" const uint8_t qz_emoji_63006[], qz_emoji_63006_end[];
extern "C" const uint8_t qz_emoji_63007[], qz_emoji_63007_end[];
extern "C" const uint8_t qz_emoji_63008[], qz_emoji_63008_end[];
extern "C" const uint8_t qz_emoji_63009[], qz_emoji_63009_end[];
extern "C" const uint8_t qz_emoji_63010[], qz_emoji_63010_end[];
extern "C" const uint8_t qz_emoji_63011[], qz_emoji_63011_end[];
extern "C" const uint8_t qz_emoji_63012[], qz_emoji_63012_end[];
extern "C" const uint8_t qz_emoji_63013[], qz_emoji_63013_end[];
extern "C" const uint8_t qz_emoji_63014[], qz_emoji_63014_end[];
extern "C" const uint8_t qz_emoji_63015[], qz_emoji_63015_end[];
extern "C" const uint8_t qz_emoji_63016[], qz_emoji_63016_end[];
extern "C" const uint8_t qz_emoji_63017[], qz_emoji_63017_end[];

namespace qz {

namespace {

// Ties a resource name to the half-open byte range from Begin up to, but not including, End. It
// owns nothing: the pointers lead to data that lives as long as the program.
struct TEmojiBlob {
    // The picture's file name without its extension, which is also the name it is registered
    // under.
    const char16_t* Name;
    const uint8_t* Begin;
    // One past the last byte, so End - Begin is the size of the PNG file.
    const uint8_t* End;
};

// The name and both symbols of a row must carry the same number. The compiler cannot notice a
// mix-up: a begin from one row with the end of another still builds, but gives a wrong range. The
// order of the rows does not matter to the registration, which walks them all.
const TEmojiBlob kEmoji[] = {
    { u"X62976", qz_emoji_62976, qz_emoji_62976_end },
    { u"X62977", qz_emoji_62977, qz_emoji_62977_end },
    { u"X62978", qz_emoji_62978, qz_emoji_62978_end },
    { u"X62979", qz_emoji_62979, qz_emoji_62979_end },
    { u"X62980", qz_emoji_62980, qz_emoji_62980_end },
    { u"X62981", qz_emoji_62981, qz_emoji_62981_end },
    { u"X62982", qz_emoji_62982, qz_emoji_62982_end },
    { u"X62983", qz_emoji_62983, qz_emoji_62983_end },
    { u"X62984", qz_emoji_62984, qz_emoji_62984_end },
    { u"X62985", qz_emoji_62985, qz_emoji_62985_end },
    { u"X62986", qz_emoji_62986, qz_emoji_62986_end },
    { u"X62987", qz_emoji_62987, qz_emoji_62987_end },
    { u"X62988", qz_emoji_62988, qz_emoji_62988_end },
    { u"X62989", qz_emoji_62989, qz_emoji_62989_end },
    { u"X62990", qz_emoji_62990, qz_emoji_62990_end },
    { u"X62991", qz_emoji_62991, qz_emoji_62991_end },
    { u"X62992", qz_emoji_62992, qz_emoji_62992_end },
    { u"X62993", qz_emoji_62993, qz_emoji_62993_end },
    { u"X62994", qz_emoji_62994, qz_emoji_62994_end },
    { u"X62995", qz_emoji_62995, qz_emoji_62995_end },
    { u"X62996", qz_emoji_62996, qz_emoji_62996_end },
    { u"X62997", qz_emoji_62997, qz_emoji_62997_end },
    { u"X62998", qz_emoji_62998, qz_emoji_62998_end },
    { u"X62999", qz_emoji_62999, qz_emoji_62999_end },
    { u"X63000", qz_emoji_63000, qz_emoji_63000_end },
    { u"X63001", qz_emoji_63001, qz_emoji_63001_end },
    { u"X63002", qz_emoji_63002, qz_emoji_63002_end },
    { u"X63003", qz_emoji_63003, qz_emoji_63003_end },
    { u"X63004", qz_emoji_63004, qz_emoji_63004_end },
    { u"X63005", qz_emoji_63005, qz_emoji_63005_end },
    { u"X63006", qz_emoji_63006, qz_emoji_63006_end },
    { u"X63007", qz_emoji_63007, qz_emoji_63007_end },
    { u"X63008", qz_emoji_63008, qz_emoji_63008_end },
    { u"X63009", qz_emoji_63009, qz_emoji_63009_end },
    { u"X63010", qz_emoji_63010, qz_emoji_63010_end },
    { u"X63011", qz_emoji_63011, qz_emoji_63011_end },
    { u"X63012", qz_emoji_63012, qz_emoji_63012_end },
    { u"X63013", qz_emoji_63013, qz_emoji_63013_end },
    { u"X63014", qz_emoji_63014, qz_emoji_63014_end },
    { u"X63015", qz_emoji_63015, qz_emoji_63015_end },
    { u"X63016", qz_emoji_63016, qz_emoji_63016_end },
    { u"X63017", qz_emoji_63017, qz_emoji_63017_end },
};

} // namespace

// Hands every row of kEmoji to the resource registry under the type "PNG". It has to run before
// anything looks these names up, and may be called from several places or threads.
void RegisterEmojiResources()
{
    // Callers that arrive during the first registration wait until it is done, so none returns
    // with the table half filed. Should the registration throw, the flag stays unset and the next
    // call starts again from the first row.
    static std::once_flag once;
    std::call_once(once, [] {
        // Each range is copied into a vector of its own, so the registry is handed a copy and not
        // the read-only bytes themselves.
        for (const TEmojiBlob& e : kEmoji)
            plat::RegisterResource(e.Name, u"PNG", std::vector<uint8_t>(e.Begin, e.End));
    });
}

} // namespace qz
