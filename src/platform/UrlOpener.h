#pragma once

// Opening web addresses in the user's browser (the update window's download page, the trace
// viewer, the help pages): "xdg-open" gets the address as its one argument. No shell reads it, and
// only http and https addresses are handed over, so nothing can make it open a local file with
// whatever program is associated with it, or read the address as an option.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/IUrlOpener.h"

namespace quillo::platform {

// Through the installed opener, else openUrlWithXdgOpen. Any thread; does not wait for the browser.
bool openUrl(const std::string& url);

// Starts the first "xdg-open" of PATH's absolute folders with the address as its one argument, and
// does not wait for it. False (logged) for an address isOpenableUrl refuses, or when no xdg-open is
// found or it cannot be started.
bool openUrlWithXdgOpen(const std::string& url);

// An http or https address (scheme in any case) with something after "//" and no control
// character or space.
bool isOpenableUrl(std::string_view url);

// The first regular, executable file of that name in PATH's absolute folders (relative ones, the
// working folder among them, are skipped); empty when there is none.
std::filesystem::path findOnPath(std::string_view name);

// Installs an opener for this copy of the library (nullptr: the real one again) and returns the one
// installed before. The caller keeps it alive while installed. For tests.
IUrlOpener* installUrlOpener(IUrlOpener* opener);

}  // namespace quillo::platform
