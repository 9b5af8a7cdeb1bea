/*
 * Draws the takes window from a TakesWindowState that the shell fills in: a header with the folder
 * and the last outcome, then a table with one row per take, and a modal that asks before a delete.
 * Buttons never touch files. They only write the request fields (RefreshRequested, OpenRequested,
 * RenamePath/RenameTo, DeletePath), which the shell serves and clears. The window's own fields
 * Renaming, RenameText, FocusRename and ConfirmDelete carry a rename or a pending confirmation
 * from frame to frame, keyed by the take's path.
 */
#include "panels/takes_window.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <utility>

namespace telvane {

namespace {

constexpr const char* kConfirmPopup = "Delete take?";

// A row with a Problem gets only Delete. A readable row gets Open (greyed out when openOffered is
// false), Rename and Delete on one line. Starting a rename seeds the field with the row's name and
// asks for focus on the field's first frame.
void DrawRowActions(TakesWindowState& state, const TakeRow& row, bool openOffered) {
  if (row.Problem.empty()) {
    ImGui::BeginDisabled(!openOffered);
    if (ImGui::Button("Open")) state.OpenRequested = row.Path;
    ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Rename")) {
      state.Renaming = row.Path;
      state.RenameText = row.Name;
      state.FocusRename = true;
    }
    ImGui::SameLine();
  }
  if (ImGui::Button("Delete")) state.ConfirmDelete = row.Path;
}

void DrawRenameField(TakesWindowState& state) {
  // FocusRename is consumed here, so keyboard focus is taken only on the first frame the field is
  // drawn, not on every frame while editing.
  if (std::exchange(state.FocusRename, false)) ImGui::SetKeyboardFocusHere();
  const bool entered =
      ImGui::InputText("##name", &state.RenameText, ImGuiInputTextFlags_EnterReturnsTrue);
  ImGui::SameLine();
  // Enter or Save raises the request only with a non-empty name. Clearing Renaming turns the field
  // back into the plain name on the next frame.
  if ((ImGui::Button("Save") || entered) && !state.RenameText.empty()) {
    state.RenamePath = state.Renaming;
    state.RenameTo = state.RenameText;
    state.Renaming.clear();
  }
  ImGui::SameLine();
  // Cancel or Escape drops the edit without raising a request. RenameText is left as it is and is
  // overwritten by the next Rename.
  if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) {
    state.Renaming.clear();
  }
}

void DrawDeleteConfirmation(TakesWindowState& state) {
  // The popup is opened here, outside every row's PushID scope, so it gets the same ID that
  // BeginPopupModal looks up below. The IsPopupOpen check keeps it from being reopened on every
  // frame while ConfirmDelete stays set.
  if (!state.ConfirmDelete.empty() && !ImGui::IsPopupOpen(kConfirmPopup)) {
    ImGui::OpenPopup(kConfirmPopup);
  }
  if (!ImGui::BeginPopupModal(kConfirmPopup, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  // ShownName falls back to the path when a refresh has removed the row while the dialog is open.
  ImGui::Text("Delete %s?", ShownName(state, state.ConfirmDelete).c_str());
  ImGui::TextUnformatted("The take's file is removed; this cannot be undone.");
  // Delete hands the path to the shell, while Keep only forgets it. Both clear ConfirmDelete, so
  // the check above does not reopen the modal.
  if (ImGui::Button("Delete")) {
    state.DeletePath = state.ConfirmDelete;
    state.ConfirmDelete.clear();
    ImGui::CloseCurrentPopup();
  }
  ImGui::SameLine();
  if (ImGui::Button("Keep")) {
    state.ConfirmDelete.clear();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

}  // namespace

// Linear search over Rows; the first row with that path wins.
std::string ShownName(const TakesWindowState& state, const std::string& path) {
  for (const TakeRow& row : state.Rows) {
    if (row.Path == path) return row.Name;
  }
  return path;
}

// Only the exact 20-character form with 'T' at index 10 and 'Z' at index 19 is rewritten:
// "2026-12-17T04:36:22Z" becomes characters 0..9, a space, then 8 characters from index 11.
// Anything else, such as a time with fractional seconds, is returned unchanged.
std::string StartText(const std::string& createdUtc) {
  if (createdUtc.size() != 20 || createdUtc[10] != 'T' || createdUtc[19] != 'Z') return createdUtc;
  return createdUtc.substr(0, 10) + " " + createdUtc.substr(11, 8);
}

void DrawTakesWindow(TakesWindowState& state, bool openOffered) {
  ImGui::Begin(kTakesWindowName);
  if (ImGui::Button("Refresh")) state.RefreshRequested = true;
  ImGui::SameLine();
  // A wrap position of 0 wraps at the window's right edge, so a long folder path or outcome line
  // is shown whole rather than clipped.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::Text("In %s", state.Folder.c_str());
  if (!state.Line.empty()) ImGui::TextUnformatted(state.Line.c_str());
  if (!state.Listed) {
    ImGui::TextUnformatted("Reading the recordings folder...");
  } else if (state.Rows.empty()) {
    ImGui::TextUnformatted("No takes yet: those recorded in the window appear here.");
  }
  ImGui::PopTextWrapPos();

  // Fixed-fit columns keep their content width, and ScrollX lets the seven columns scroll sideways
  // in a narrow window.
  constexpr ImGuiTableFlags kFlags = ImGuiTableFlags_Borders | ImGuiTableFlags_RowBg |
                                     ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_ScrollX;
  if (!state.Rows.empty() && ImGui::BeginTable("takes", 7, kFlags)) {
    for (const char* column :
         {"Name", "Started (UTC)", "Duration", "Samples", "Size", "Runtime", ""}) {
      ImGui::TableSetupColumn(column);
    }
    ImGui::TableHeadersRow();
    for (const TakeRow& row : state.Rows) {
      // Scoping by path gives the same button labels and the ##name field in different rows
      // distinct IDs.
      ImGui::PushID(row.Path.c_str());
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      if (state.Renaming == row.Path) {
        DrawRenameField(state);
      } else {
        ImGui::TextUnformatted(row.Name.c_str());
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", row.Path.c_str());
      }
      if (!row.Problem.empty()) {
        // The reason whole, wrapped in the column as wide as a start time.
        ImGui::TableNextColumn();
        // The unreadable reason takes the Started column and wraps at the width of a sample start
        // time. The four remaining data columns are then skipped so that the actions still land in
        // the last column.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() +
                               ImGui::CalcTextSize("2026-12-18 00:00:00").x);
        ImGui::TextUnformatted(row.Problem.c_str());
        ImGui::PopTextWrapPos();
        for (int skipped = 0; skipped < 4; ++skipped) ImGui::TableNextColumn();
      } else {
        for (const std::string* text :
             {&row.Start, &row.Duration, &row.Samples, &row.Size, &row.Runtime}) {
          ImGui::TableNextColumn();
          ImGui::TextUnformatted(text->c_str());
        }
      }
      ImGui::TableNextColumn();
      // The take being recorded shows a word instead of buttons, so it can be neither opened,
      // renamed nor deleted from here.
      if (row.Recording) {
        ImGui::TextUnformatted("recording");
      } else {
        DrawRowActions(state, row, openOffered);
      }
      ImGui::PopID();
    }
    ImGui::EndTable();
  }
  // Drawn on every frame after the table, even when there are no rows, so a pending confirmation
  // stays up whatever happens to the row that asked for it.
  DrawDeleteConfirmation(state);
  ImGui::End();
}

}  // namespace telvane
