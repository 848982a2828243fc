/*
 * Supplies tooltips drawn by style rules alone: the text of an element's data-hint attribute
 * appears beside it in a bubble with an arrow while the pointer rests on it, or permanently with
 * hint--always. Start-up registers the sheet as a CSS extension under the position classes and
 * remembers the entry at the end of the shared extension list; shutdown removes that same entry.
 * The list is reached here only under its lock. The public start and stop functions all work on
 * one TUnitLifetime.
 */
#include <mutex>

#include "htmlcss/sheet/cssstyleset.h"
#include "htmlcss/styleengineunit.h"
#include "platform/core/unitstart.h"
#include "qzhints/qzhints.h"

namespace qz {

// The position classes, which are also the keys the sheet is registered under. Each needs its own
// rules in kSheet for the side of the element and the shift of the bubble against the arrow. For
// hint--top-left the arrow runs from 6px left to 6px right of the element's centre; the bubble,
// pulled left by its whole width and given a 12px margin, ends 12px right of the centre, 6px past
// the arrow. Modifiers such as hint--error or hint--small are not keys and choose no side, so they
// are combined with one of these.
const std::array<plat::String, 8> HintKeyClasses { u"hint--top-left", u"hint--top-right", u"hint--top", u"hint--left",
    u"hint--right", u"hint--bottom", u"hint--bottom-left", u"hint--bottom-right" };

namespace {

// The bubble is the ":after" box, the arrow the ":before" box (a 6px
// border triangle whose pointing side takes the bubble's colour). Both sit
// on the chosen side of the element, hidden until the pointer rests on it,
// and slide 8px away from it while they fade in.
const char16_t* const kSheet = uR"css([data-hint] { position: relative; display: inline-block; }
[data-hint]:before, [data-hint]:after { position: absolute; transform: translate3d(0, 0, 0); visibility: hidden; opacity: 0; z-index: 1000000; pointer-events: none; transition: opacity 0.3s ease, transform 0.3s ease; transition-delay: 0ms; }
[data-hint]:hover:before, [data-hint]:hover:after { visibility: visible; opacity: 1; transition-delay: 100ms; }
[data-hint]:before { content: ''; position: absolute; background: transparent; border: 6px solid transparent; z-index: 1000001; }
[data-hint]:after { background: #383838; color: white; text-decoration: none; padding: 8px 10px; font-size: 12px; font-family: "Helvetica Neue", Helvetica, Arial, sans-serif; line-height: 12px; white-space: nowrap; text-shadow: 0 -1px 0px black; box-shadow: 3px 3px 5px rgba(0, 0, 0, 0.5); }
[data-hint][aria-label]:after { content: attr(aria-label); }
[data-hint][data-hint]:after { content: attr(data-hint); }
.hint--top-left:before { border-top-color: #383838; }
.hint--top-right:before { border-top-color: #383838; }
.hint--top:before { border-top-color: #383838; }
.hint--bottom-left:before { border-bottom-color: #383838; }
.hint--bottom-right:before { border-bottom-color: #383838; }
.hint--bottom:before { border-bottom-color: #383838; }
.hint--left:before { border-left-color: #383838; }
.hint--right:before { border-right-color: #383838; }
.hint--top:before { margin-bottom: -11px; }
.hint--top:before, .hint--top:after { bottom: 100%; left: 50%; }
.hint--top:before { left: calc(50% - 6px); }
.hint--top:after { transform: translateX(-50%); }
.hint--top:hover:before { transform: translateY(-8px); }
.hint--top:hover:after { transform: translateX(-50%) translateY(-8px); }
.hint--bottom:before { margin-top: -11px; }
.hint--bottom:before, .hint--bottom:after { top: 100%; left: 50%; }
.hint--bottom:before { left: calc(50% - 6px); }
.hint--bottom:after { transform: translateX(-50%); }
.hint--bottom:hover:before { transform: translateY(8px); }
.hint--bottom:hover:after { transform: translateX(-50%) translateY(8px); }
.hint--right:before { margin-left: -11px; margin-bottom: -6px; }
.hint--right:after { margin-bottom: -14px; }
.hint--right:before, .hint--right:after { left: 100%; bottom: 50%; }
.hint--right:hover:before { transform: translateX(8px); }
.hint--right:hover:after { transform: translateX(8px); }
.hint--left:before { margin-right: -11px; margin-bottom: -6px; }
.hint--left:after { margin-bottom: -14px; }
.hint--left:before, .hint--left:after { right: 100%; bottom: 50%; }
.hint--left:hover:before { transform: translateX(-8px); }
.hint--left:hover:after { transform: translateX(-8px); }
.hint--top-left:before { margin-bottom: -11px; }
.hint--top-left:before, .hint--top-left:after { bottom: 100%; left: 50%; }
.hint--top-left:before { left: calc(50% - 6px); }
.hint--top-left:after { transform: translateX(-100%); margin-left: 12px; }
.hint--top-left:hover:before { transform: translateY(-8px); }
.hint--top-left:hover:after { transform: translateX(-100%) translateY(-8px); }
.hint--top-right:before { margin-bottom: -11px; }
.hint--top-right:before, .hint--top-right:after { bottom: 100%; left: 50%; }
.hint--top-right:before { left: calc(50% - 6px); }
.hint--top-right:after { transform: translateX(0); margin-left: -12px; }
.hint--top-right:hover:before { transform: translateY(-8px); }
.hint--top-right:hover:after { transform: translateY(-8px); }
.hint--bottom-left:before { margin-top: -11px; }
.hint--bottom-left:before, .hint--bottom-left:after { top: 100%; left: 50%; }
.hint--bottom-left:before { left: calc(50% - 6px); }
.hint--bottom-left:after { transform: translateX(-100%); margin-left: 12px; }
.hint--bottom-left:hover:before { transform: translateY(8px); }
.hint--bottom-left:hover:after { transform: translateX(-100%) translateY(8px); }
.hint--bottom-right:before { margin-top: -11px; }
.hint--bottom-right:before, .hint--bottom-right:after { top: 100%; left: 50%; }
.hint--bottom-right:before { left: calc(50% - 6px); }
.hint--bottom-right:after { transform: translateX(0); margin-left: -12px; }
.hint--bottom-right:hover:before { transform: translateY(8px); }
.hint--bottom-right:hover:after { transform: translateY(8px); }
.hint--small:after, .hint--medium:after, .hint--large:after { white-space: normal; line-height: 1.4em; word-wrap: break-word; }
.hint--small:after { width: 80px; }
.hint--medium:after { width: 150px; }
.hint--large:after { width: 300px; }
.hint--error:after { background-color: #b34e4d; text-shadow: 0 -1px 0px #592726; }
.hint--error.hint--top-left:before, .hint--error.hint--top-right:before, .hint--error.hint--top:before { border-top-color: #b34e4d; }
.hint--error.hint--bottom-left:before, .hint--error.hint--bottom-right:before, .hint--error.hint--bottom:before { border-bottom-color: #b34e4d; }
.hint--error.hint--left:before { border-left-color: #b34e4d; }
.hint--error.hint--right:before { border-right-color: #b34e4d; }
.hint--warning:after { background-color: #c09854; text-shadow: 0 -1px 0px #6c5328; }
.hint--warning.hint--top-left:before, .hint--warning.hint--top-right:before, .hint--warning.hint--top:before { border-top-color: #c09854; }
.hint--warning.hint--bottom-left:before, .hint--warning.hint--bottom-right:before, .hint--warning.hint--bottom:before { border-bottom-color: #c09854; }
.hint--warning.hint--left:before { border-left-color: #c09854; }
.hint--warning.hint--right:before { border-right-color: #c09854; }
.hint--info:after { background-color: #3986ac; text-shadow: 0 -1px 0px #1a3c4d; }
.hint--info.hint--top-left:before, .hint--info.hint--top-right:before, .hint--info.hint--top:before { border-top-color: #3986ac; }
.hint--info.hint--bottom-left:before, .hint--info.hint--bottom-right:before, .hint--info.hint--bottom:before { border-bottom-color: #3986ac; }
.hint--info.hint--left:before { border-left-color: #3986ac; }
.hint--info.hint--right:before { border-right-color: #3986ac; }
.hint--success:after { background-color: #458746; text-shadow: 0 -1px 0px #1a321a; }
.hint--success.hint--top-left:before, .hint--success.hint--top-right:before, .hint--success.hint--top:before { border-top-color: #458746; }
.hint--success.hint--bottom-left:before, .hint--success.hint--bottom-right:before, .hint--success.hint--bottom:before { border-bottom-color: #458746; }
.hint--success.hint--left:before { border-left-color: #458746; }
.hint--success.hint--right:before { border-right-color: #458746; }
.hint--always:after, .hint--always:before { opacity: 1; visibility: visible; }
.hint--always.hint--top:before { transform: translateY(-8px); }
.hint--always.hint--top:after { transform: translateX(-50%) translateY(-8px); }
.hint--always.hint--top-left:before { transform: translateY(-8px); }
.hint--always.hint--top-left:after { transform: translateX(-100%) translateY(-8px); }
.hint--always.hint--top-right:before { transform: translateY(-8px); }
.hint--always.hint--top-right:after { transform: translateY(-8px); }
.hint--always.hint--bottom:before { transform: translateY(8px); }
.hint--always.hint--bottom:after { transform: translateX(-50%) translateY(8px); }
.hint--always.hint--bottom-left:before { transform: translateY(8px); }
.hint--always.hint--bottom-left:after { transform: translateX(-100%) translateY(8px); }
.hint--always.hint--bottom-right:before { transform: translateY(8px); }
.hint--always.hint--bottom-right:after { transform: translateY(8px); }
.hint--always.hint--left:before { transform: translateX(-8px); }
.hint--always.hint--left:after { transform: translateX(-8px); }
.hint--always.hint--right:before { transform: translateX(8px); }
.hint--always.hint--right:after { transform: translateX(8px); }
.hint--rounded:after { border-radius: 4px; }
.hint--no-animate:before, .hint--no-animate:after { transition-duration: 0ms; }
.hint--bounce:before, .hint--bounce:after { transition: opacity 0.3s ease, visibility 0.3s ease, transform 0.3s cubic-bezier(0.71, 1.7, 0.77, 1.24); }
.hint--no-shadow:before, .hint--no-shadow:after { text-shadow: initial; box-shadow: initial; }
)css";

// The list entry made at start-up, kept only to be compared by address. It does not own the
// object, and it is null before start-up and after shutdown.
const plat::TObject* gRegistered = nullptr;

void DoStartup()
{
    RegisterHintStyles();
    std::lock_guard g(detail::CSSExtensionsLock());
    // The registration hands back nothing that is used here, so the entry is looked up as the last
    // in the list. That holds only while new extensions go to the end and no other thread
    // registers one before the lock is taken. An empty list leaves the pointer null.
    gRegistered = detail::CSSExtensions().empty() ? nullptr : detail::CSSExtensions().back().get();
}

void DoShutdown()
{
    std::lock_guard g(detail::CSSExtensionsLock());
    // Matches by address and not by class name, so another extension registered for the same
    // classes stays in place. A null gRegistered matches no entry that holds an object.
    std::erase_if(detail::CSSExtensions(), [](const auto& e) { return e.get() == gRegistered; });
    // Cleared under the same lock, because a later extension could be given the freed address and
    // be mistaken for this one.
    gRegistered = nullptr;
}

plat::TUnitLifetime& Lifetime()
{
    // Local to the function, so it is constructed on first use and is ready even for a caller that
    // runs during another file's static initialisation.
    static plat::TUnitLifetime lifetime(DoStartup, DoShutdown);
    return lifetime;
}

} // namespace

// The offsets in the sheet depend on each other. For hint--top the -11px margin lets the arrow's
// 12px box begin 1px above the element's edge, and the 8px slide lifts that to 9px. The coloured
// triangle is the box's upper half, from 9px to 3px above the edge, while the bubble ends at 8px,
// so they overlap by 1px and no gap shows. For hint--left and hint--right the bubble's -14px
// margin is half its one-line height, 12px of line plus 8px of padding above and below, which
// centres it.
const plat::String& HintStyleSheet()
{
    // Built from kSheet once and then shared by reference. The order of the rules matters, because
    // many selectors weigh the same and the later one wins: the data-hint content rule follows the
    // aria-label one, so data-hint supplies the text when both are present, and hint--small has to
    // follow the base rule to undo its nowrap.
    static const plat::String sheet(kSheet);
    return sheet;
}

// One call covers all the key classes with the same text. Called directly, it leaves gRegistered
// as it was, so QzHintsShutdown does not remove an extension added that way.
void RegisterHintStyles() { TCSSExtension::RegisterExtension(HintKeyClasses, HintStyleSheet()); }

void QzHintsStartup() { Lifetime().Startup(); }
void QzHintsShutdown() { Lifetime().Shutdown(); }
// The static guard is constructed once, so repeated calls do not ask for another start.
void QzHintsEnsureStarted() { static const plat::TUnitStartGuard guard(Lifetime()); }

} // namespace qz
