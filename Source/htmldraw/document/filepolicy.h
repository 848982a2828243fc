#pragma once
// Which local files a page may name. Markup and style sheets come from
// anywhere, so the files they name (fonts of @font-face rules, linked style
// sheets read through the document's GetURL, the files a local copy takes
// along; images as the part that reads them uses this) are confined to
// the document's base folder: absolute paths, "..", file:// and UNC paths
// that lead out of it are refused, unless the host allows them or its
// resolver names the file itself. A link the folder holds is followed
// wherever it leads, as browsers follow it.

#include <functional>
#include <vector>

#include "platform/text/ustring.h"

namespace qz {

struct TQzFilePolicy {
    // Files outside the base folder may be read.
    bool AllowOutsideBase = false;
    // The folder whose files the page may name, its own folder's neighbours
    // ("../") included, when the host sets one; empty: the base folder (the
    // document's own).
    plat::String RootFolder;
    // The host's resolver: the path of the file for a URL the page gives,
    // or empty when it does not resolve it. A path it gives is used as it
    // stands.
    std::function<plat::String(const plat::String& Url)> ResolvePath;

    // The file Url names relative to BaseFolder (a folder path), or empty
    // when the policy refuses it. "file://" is taken off, as are a query and
    // a fragment ("theme.css?2022.1"); "%xx" escapes are decoded, as every
    // reader of a URL decodes them (and an escape of ".", "/", "\" or "%"
    // left after that is refused, for one that decodes twice); "\" counts
    // as "/"; the result is made absolute and lexically normal. The path
    // given back is the one judged: read or open that, not Url.
    plat::String LocalPath(const plat::String& BaseFolder, const plat::String& Url) const;
};

// A routine of a shared library that page scripts may declare external:
// the library's file name and the symbol as the script writes them, and the
// signature "(Double, Integer): Double" ("()" without parameters, no ": "
// part for a procedure), compared without regard to case.
struct TQzAllowedRoutine {
    plat::String Library;
    plat::String Symbol;
    plat::String Signature;
};

// What a document's scripts may do. External script files run only when
// the host allows them; documents the library makes for its own use
// (markup images, list-box options) leave that off, and a document inside
// another takes the outer one's policy. Everything that reaches beyond the
// page is off by default and stays off for a page that came over the
// network, whatever else the host allows.
struct TQzScriptPolicy {
    bool AllowExternalScripts = false;
    // Off: the document makes no script adapter, so its scripts, event
    // attributes and load event run nowhere (markup images).
    bool AllowScripts = true;
    // The library functions that reach files, folders, INI and zip files,
    // processes and the network.
    bool AllowSystemFunctions = false;
    // The external routines scripts may call; none by default.
    std::vector<TQzAllowedRoutine> ExternalRoutines;
    // The page came over the network (the host says so; a document whose
    // file is a URL other than file:// counts too).
    bool FromNetwork = false;
};

} // namespace qz
