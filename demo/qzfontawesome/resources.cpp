// The icon font's files, assembled into the program whole.

#include <cstdint>
#include <vector>

#include "platform/core/resources.h"
#include "qzfontawesome/qzfontawesome.h"
#include "qzfontawesome_files.h"

// Places a file's bytes in read-only data between the labels sym and sym_end. The zero byte comes
// after sym_end and so is not part of the content; .previous returns to the section that was
// active before.
#define QZ_FA_BLOB(sym, file)                                                                                    \
    __asm__(".section .rodata\n.balign 16\n.global " #sym "\n" #sym ":\n.incbin \"" QZ_FONTAWESOME_DIR "/" file \
            "\"\n.global " #sym "_end\n" #sym "_end:\n.byte 0\n.previous\n")

QZ_FA_BLOB(qz_fa_regular, "fa-regular-400.ttf");
QZ_FA_BLOB(qz_fa_solid, "fa-solid-900.ttf");
QZ_FA_BLOB(qz_fa_css, "fontawesome.css");

// C linkage keeps these names equal to the assembler labels. They are arrays, so each name yields
// the label's address.
extern "C" const uint8_t qz_fa_regular[], qz_fa_regular_end[], qz_fa_solid[], qz_fa_solid_end[], qz_fa_css[],
    qz_fa_css_end[];

namespace qz {

void RegisterIconFontResources()
{
    // Copies the half-open range, so the size is sym_end minus sym.
    plat::RegisterResource(u"FONTAWESOME", plat::RT_RCDATA, std::vector<uint8_t>(qz_fa_regular, qz_fa_regular_end));
    plat::RegisterResource(u"FONTAWESOMESOLID", plat::RT_RCDATA, std::vector<uint8_t>(qz_fa_solid, qz_fa_solid_end));
    plat::RegisterResource(u"FONTAWESOMECSS", plat::RT_RCDATA, std::vector<uint8_t>(qz_fa_css, qz_fa_css_end));
}

} // namespace qz
