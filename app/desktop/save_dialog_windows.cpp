// The save and open dialogs on Windows: the system's common file dialogs,
// each on a thread of its own, so that the frame loop only polls for the
// answer. There are no dialog programs to start.
#include <windows.h>
// After windows.h, which they need.
#include <commdlg.h>
#include <objbase.h>
#include <wide_text.h>

#include <mutex>
#include <thread>

#include "app/desktop/save_dialog.h"

namespace telvane {

// Shared by the caller and the dialog's thread. RunDialog writes Chosen and Path under Lock before
// setting Done, and PollOutput reads them only after seeing Done under the same lock.
struct FileDialogThread {
  std::mutex Lock;
  bool Done = false;  // under Lock
  bool Chosen = false;
  std::string Path;
  DWORD ThreadId = 0;  // under Lock; 0 until the dialog's thread runs
  // Joined by JoinDialog before the state is released.
  std::thread Thread;
};

namespace {

constexpr const wchar_t* kDialogTitle = L"Select destination for export";
constexpr const wchar_t* kOpenDialogTitle = L"Open a recording";

// What each kind of file is called in the dialog, and its extension.
struct FilterText {
  const wchar_t* Dialog;  // pairs of description and pattern, split by '|'
  const char* Extension;
};

FilterText TextOf(DialogFilter filter) {
  switch (filter) {
    case DialogFilter::Csv:
      return {L"CSV Files|*.csv|Any File|*.*||", ".csv"};
    case DialogFilter::Dae:
      return {L"DAE Files|*.dae|Any File|*.*||", ".dae"};
    case DialogFilter::Gltf:
      return {L"glTF Files|*.glb|Any File|*.*||", ".glb"};
    case DialogFilter::Mcap:
      return {L"MCAP Files|*.mcap|Any File|*.*||", ".mcap"};
    case DialogFilter::TakeToOpen:
      return {L"Telvane Recordings|*.telvane|Any File|*.*||", ".telvane"};
  }
  return {L"", ""};
}

// Pairs of description and pattern, each ended by a zero, the list by two.
std::wstring FilterList(DialogFilter filter) {
  // "CSV Files|*.csv|Any File|*.*||" becomes NUL-separated pairs. The final "||" gives the two
  // zeros that end the list.
  std::wstring list = TextOf(filter).Dialog;
  for (wchar_t& c : list) {
    if (c == L'|') c = L'\0';
  }
  return list;
}

// Blocks on this thread inside GetOpenFileNameW or GetSaveFileNameW until the user answers or the
// dialog's windows are closed.
void RunDialog(FileDialogThread& state, DialogFilter filter, DialogStart start) {
  {
    std::lock_guard<std::mutex> lock(state.Lock);
    // Published first so EndProcess can find this thread's windows. Until then it stays 0 and
    // EndProcess only waits.
    state.ThreadId = GetCurrentThreadId();
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring filterList = FilterList(filter);
  const std::wstring folder = WideFromUtf8(start.Folder);
  const std::string dotted = FilterExtension(filter);
  // The leading dot is dropped, ".csv" becoming "csv", the form lpstrDefExt takes; the dialog
  // appends it to a typed name that has none.
  const std::wstring extension = WideFromUtf8(dotted.substr(1));
  std::wstring name = WideFromUtf8(start.Name);
  // The zero-padded buffer holds the proposed name on entry and receives the chosen path; nMaxFile
  // is its size in characters.
  name.resize(32768, L'\0');

  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter = filterList.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrDefExt = extension.c_str();
  // OFN_NOCHANGEDIR keeps the dialog from changing the process's current directory.
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  bool chosen = false;
  if (filter == DialogFilter::TakeToOpen) {
    dialog.lpstrTitle = kOpenDialogTitle;
    dialog.Flags |= OFN_FILEMUSTEXIST;
    chosen = GetOpenFileNameW(&dialog) != FALSE;
  } else {
    dialog.lpstrTitle = kDialogTitle;
    dialog.Flags |= OFN_OVERWRITEPROMPT;
    chosen = GetSaveFileNameW(&dialog) != FALSE;
  }
  CoUninitialize();
  std::lock_guard<std::mutex> lock(state.Lock);
  state.Chosen = chosen;
  // c_str() stops at the first zero, so only the chosen path is taken from the padded buffer.
  if (chosen) state.Path = Utf8FromWide(name.c_str());
  state.Done = true;
}

BOOL CALLBACK CloseDialogWindow(HWND window, LPARAM) {
  // Posting does not wait for the window. Returning TRUE keeps the enumeration going over each
  // top-level window of the thread.
  PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

void JoinDialog(OutputProcess& process) {
  // The join comes before reset because the thread holds a reference into the state. A Pid of -1
  // then marks no dialog.
  if (process.Dialog && process.Dialog->Thread.joinable()) process.Dialog->Thread.join();
  process.Dialog.reset();
  process.Pid = -1;
}

}  // namespace

const char* FilterExtension(DialogFilter filter) { return TextOf(filter).Extension; }

std::string WithExtension(const std::string& path, DialogFilter filter) {
  const std::size_t separator = path.find_last_of("/\\");
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  // A leading dot names a hidden file, not an extension.
  const std::size_t dot = path.find_last_of('.');
  if (path.size() > nameStart && (dot == std::string::npos || dot <= nameStart)) {
    return path + FilterExtension(filter);
  }
  return path;
}

// There are no dialog programs here, so the search path is empty, no program is found, no argument
// list is built and spawning always fails.
std::string ProgramSearchPath() { return {}; }

std::optional<std::string> FindProgram(const std::string&, const std::string&) {
  return std::nullopt;
}

std::vector<std::string> SaveDialogArguments(DialogProgram, DialogFilter, const DialogOwner&,
                                             const DialogStart&) {
  return {};
}

bool StartWithOutput(const std::string&, const std::vector<std::string>&, OutputProcess&) {
  return false;
}

ProcessStatus PollOutput(OutputProcess& process) {
  if (!process.Dialog) return ProcessStatus::Failed;
  std::unique_lock<std::mutex> lock(process.Dialog->Lock);
  if (!process.Dialog->Done) return ProcessStatus::Running;
  const bool chosen = process.Dialog->Chosen;
  process.Text = process.Dialog->Path;
  // Unlocked before JoinDialog, which destroys the state that holds this mutex.
  lock.unlock();
  JoinDialog(process);
  return chosen ? ProcessStatus::Succeeded : ProcessStatus::Failed;
}

void EndProcess(OutputProcess& process) {
  if (!process.Dialog) return;
  // Closing every window of the dialog's thread cancels the dialog; its
  // thread then ends by itself.
  for (;;) {
    DWORD threadId = 0;
    {
      std::lock_guard<std::mutex> lock(process.Dialog->Lock);
      if (process.Dialog->Done) break;
      threadId = process.Dialog->ThreadId;
    }
    if (threadId != 0) EnumThreadWindows(threadId, CloseDialogWindow, 0);
    Sleep(10);
  }
  JoinDialog(process);
}

SaveDialogStatus StartSaveDialog(DialogFilter filter, const DialogOwner&, const std::string&,
                                 OutputProcess& dialog, const DialogStart& start) {
  // Any earlier dialog is cancelled and joined first. The owner and search path go unused, and the
  // result is always Running.
  EndProcess(dialog);
  dialog.Text.clear();
  dialog.Dialog = std::make_shared<FileDialogThread>();
  FileDialogThread& state = *dialog.Dialog;
  // State is captured by reference; dialog.Dialog owns it and keeps it alive until JoinDialog has
  // joined this thread.
  state.Thread = std::thread([&state, filter, start] { RunDialog(state, filter, start); });
  // Zero is not a process id here. It only keeps Pid non-negative while a dialog is open.
  dialog.Pid = 0;
  return SaveDialogStatus::Running;
}

SaveDialogResult PollSaveDialog(OutputProcess& dialog) {
  SaveDialogResult result;
  switch (PollOutput(dialog)) {
    case ProcessStatus::Running:
      result.Status = SaveDialogStatus::Running;
      break;
    case ProcessStatus::Succeeded:
      result.Status = SaveDialogStatus::Chosen;
      result.Path = dialog.Text;
      break;
    case ProcessStatus::Failed:
      result.Status = SaveDialogStatus::Cancelled;
      break;
  }
  dialog.Text.clear();
  return result;
}

}  // namespace telvane
