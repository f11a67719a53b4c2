#pragma once

#include <optional>
#include <vector>

#include "host/values/Filename.h"

namespace kvhost {

// What the host does when the plug-in asks it to talk to the user or to the desktop. Nothing here
// opens a window, a browser or the system clipboard: every call is recorded (HostInteractions),
// and the test host scripts the answers a user would give. Main thread.

// The host's modal message dialog with one text; returns when the user has closed it (at once).
void MessageDialog(const String& text);

// The system's modal message box (name ours): no owner window, a title, a text and the style flags
// (48: the warning icon). Recorded with its style, never shown; answers 1, the user's OK.
Int32 ShowMessageBox(const String& title, const String& text, Int32 style);
inline constexpr Int32 kMessageBoxWarning = 48;

// The host's status bar. Any thread: the render thread reports through it too. Each call is
// recorded; the bar itself holds the last text and progress until StatusClear empties both.
void StatusSetText(const String& text);
// Progress in percent, clamped to 0..100.
void StatusSetBar(Int32 percent);
void StatusClear();

// Opens the address in the user's web browser (name ours): recorded, never handed to a shell or a
// program. False for an empty address.
Bool OpenInWebBrowser(const String& address);

// The host's clipboard (names ours): a text copied there is what a later read gives.
Bool CopyStringToClipboard(const String& text);
// False, the text left alone, while the clipboard holds no text.
Bool GetStringFromClipboard(String& text);

// File selection: the file types and modes (ours).
inline constexpr Int32 kFileSelectAnyType = 0;
inline constexpr Int32 kFileSelectImages = 1;
inline constexpr Int32 kFileSelectLoad = 0;
inline constexpr Int32 kFileSelectSave = 1;
inline constexpr Int32 kFileSelectFolder = 2;

// Lets the user choose a file. The answer is what the test host scripted for the next selection
// (HostInteractions::scriptFileSelection), in order; without a script the user cancels. On a choice
// `file` becomes the chosen file, its suffix replaced by `forcedSuffix` when one is given and the
// file has another (or none), and the answer is true; on a cancel `file` is left as it was and the
// answer false.
Bool FileSelect(Filename& file, Int32 type, Int32 mode, const String& title, const String& forcedSuffix = String());

// One recorded call.
struct HostInteraction {
  enum class Kind { MessageDialog, WebBrowser, Clipboard, FileSelection, MessageBox, StatusText, StatusBar, StatusClear };
  Kind kind = Kind::MessageDialog;
  String text;  // the message, the address, the text copied, the selection's title, the status text
  // Message boxes: the title and the style flags (0 for the host's message dialog).
  String title;
  Int32 style = 0;
  // Status bar: the progress in percent.
  Int32 percent = 0;
  // File selections: type, mode, forced suffix, and the file chosen (none: cancelled).
  Int32 type = 0;
  Int32 mode = 0;
  String forcedSuffix;
  std::optional<Filename> chosen;
};

// Ours: the record and the scripted answers.
class HostInteractions {
public:
  static std::vector<HostInteraction> records();
  // The answer of the next file selection not yet scripted: a file, or none for a cancel.
  static void scriptFileSelection(std::optional<Filename> answer);
  // The clipboard's text; none while it holds none.
  static std::optional<String> clipboard();
  // What the status bar shows now: its text and progress (none after a clear or before any).
  struct StatusBar {
    String text;
    std::optional<Int32> percent;
  };
  static StatusBar statusBar();
  // No records, no scripted answers, an empty clipboard and status bar.
  static void reset();
};

}  // namespace kvhost
