/*
 * Draws the Output window and turns its fields into OutputSettings. Drawing only edits
 * OutputWindowState and raises Changed. OutputSettingsOf checks host and port through
 * CheckDestination, leaves OSC or Monado off on failure and records why in InputError. DrawStatus
 * then shows that error in place of the output thread's OSC error.
 */
#include "panels/output_window.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <cinttypes>

#include "output/destination.h"

namespace telvane {

namespace {

// The order matches the Format index that OutputSettingsOf maps: 1 gives Telvane, anything else
// gives VMC.
const char* const kFormatNames[] = {"VMC", "Telvane"};

void DrawStatus(const OutputWindowState& state) {
  const OutputStatus& status = state.Status;
  ImGui::Text("Messages sent: %" PRIu64, status.MessagesSent);
  if (status.SamplesDropped > 0) ImGui::Text("Samples dropped: %" PRIu64, status.SamplesDropped);
  // A host or port error found before sending wins over the thread's last OSC error.
  const std::string& error = !state.InputError.empty() ? state.InputError : status.OscError;
  if (!error.empty()) ImGui::TextWrapped("Last error: %s", error.c_str());
  // The Monado lines appear while a take is wanted, or once records were fed or an error came
  // back.
  if (state.RemoteWanted || status.RecordsFed > 0 || !status.RemoteError.empty()) {
    ImGui::Text("Records fed to Monado: %" PRIu64, status.RecordsFed);
    if (!status.RemoteError.empty()) {
      ImGui::TextWrapped("Monado: %s", status.RemoteError.c_str());
    }
  }
}

// Edits a text field; true once an edit is finished (Enter or leaving it).
bool EditText(const char* label, std::string& text) {
  const bool entered = ImGui::InputText(label, &text, ImGuiInputTextFlags_EnterReturnsTrue);
  return entered || ImGui::IsItemDeactivatedAfterEdit();
}

bool EditNumber(const char* label, int& number) {
  // Steps of 0 leave the field without its +/- buttons, so it changes only by typing.
  const bool entered = ImGui::InputInt(label, &number, 0, 0, ImGuiInputTextFlags_EnterReturnsTrue);
  return entered || ImGui::IsItemDeactivatedAfterEdit();
}

}  // namespace

void DrawOutputWindow(OutputWindowState& state) {
  ImGui::Begin("Output");
  if (!state.LiveOutputBuilt) {
    ImGui::TextWrapped("%s", kNoLiveOutputText);
    ImGui::End();
    return;
  }
  ImGui::PushItemWidth(ImGui::GetFontSize() * 8.0f);
  bool changed = ImGui::Checkbox("Send OSC", &state.On);
  changed |= EditText("Host", state.Host);
  changed |= EditNumber("Port", state.Port);
  changed |= ImGui::Combo("Format", &state.Format, kFormatNames, IM_ARRAYSIZE(kFormatNames));
  ImGui::TextUnformatted("Monado remote driver:");
  // The "##monado" suffix gives these fields IDs distinct from the OSC fields that share their
  // visible labels.
  changed |= EditText("Host##monado", state.RemoteHost);
  changed |= EditNumber("Port##monado", state.RemotePort);
  ImGui::PopItemWidth();
  // Changed is only ever raised here, never cleared.
  if (changed) state.Changed = true;
  DrawStatus(state);
  ImGui::End();
}

OutputSettings OutputSettingsOf(OutputWindowState& state, bool remoteOn) {
  OutputSettings settings;
  settings.Format = state.Format == 1 ? OscFormat::Telvane : OscFormat::Vmc;
  // InputError is cleared on every call, so a corrected entry removes its old message. When both
  // destinations fail, the Monado error replaces the OSC one.
  state.InputError.clear();
  if (state.On) {
    const Result<Destination> osc = CheckDestination(state.Host, state.Port);
    if (osc.Ok) {
      settings.OscOn = true;
      settings.Osc = osc.Value;
    } else {
      state.InputError = osc.Error;
    }
  }
  // Monado is fed only while remoteOn is set, whatever the remote host and port hold.
  if (remoteOn) {
    const Result<Destination> remote = CheckDestination(state.RemoteHost, state.RemotePort);
    if (remote.Ok) {
      settings.RemoteOn = true;
      settings.Remote = remote.Value;
    } else {
      state.InputError = "Monado: " + remote.Error;
    }
  }
  return settings;
}

}  // namespace telvane
