/*
 * Reads the layer's settings from environment variables. ReadLayerOptionsFromEnvironment collects
 * the name of every variable in environ and hands them, together with getenv, to ReadLayerOptions.
 * That function rejects unknown option names, then parses the replay take, the record take,
 * looping and the start time, and fails on the first bad value.
 */
#include "openxr_layer/layer_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

extern char** environ;

namespace telvane {

namespace {

constexpr const char* kKnown[] = {"TELVANE_REPLAY_TAKE", "TELVANE_REPLAY_LOOP",
                                  "TELVANE_REPLAY_START", "TELVANE_RECORD_TAKE"};

}  // namespace

Result<LayerOptions> ReadLayerOptions(const std::function<const char*(const char*)>& variable,
                                      const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    // Only names with these two prefixes are checked. For example, TELVANE_REPLAY_SPEED fails,
    // while TELVANE_DEBUG is ignored.
    if (!name.starts_with("TELVANE_REPLAY_") && !name.starts_with("TELVANE_RECORD_")) continue;
    bool known = false;
    for (const char* k : kKnown) known = known || name == k;
    if (!known) return Fail("unknown option " + name);
  }
  LayerOptions options;
  if (const char* take = variable("TELVANE_REPLAY_TAKE")) options.ReplayTake = take;
  if (const char* take = variable("TELVANE_RECORD_TAKE")) options.RecordTake = take;
  if (const char* loop = variable("TELVANE_REPLAY_LOOP")) {
    const std::string text = loop;
    // An empty value is accepted and means no looping.
    if (text != "0" && text != "1" && !text.empty())
      return Fail("TELVANE_REPLAY_LOOP must be 0 or 1, not \"" + text + "\"");
    options.Loop = text == "1";
  }
  if (const char* start = variable("TELVANE_REPLAY_START")) {
    const std::string text = start;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text.c_str(), &end);
    // The whole text must parse as a finite, non-negative number. For example, "2.5" gives 2.5 s,
    // while "2.5s", "-1" and "inf" are all refused.
    if (text.empty() || end != text.c_str() + text.size() || errno != 0 ||
        !std::isfinite(seconds) || seconds < 0.0)
      return Fail("TELVANE_REPLAY_START must be a number of seconds from 0 up, not \"" + text +
                  "\"");
    options.Start = seconds;
  }
  // Refused so that the take being replayed is never also the take being written.
  if (!options.RecordTake.empty() && options.RecordTake == options.ReplayTake)
    return Fail("TELVANE_RECORD_TAKE names the take being replayed");
  return options;
}

Result<LayerOptions> ReadLayerOptionsFromEnvironment() {
  std::vector<std::string> names;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    // The name is the text before the first '='. An entry without '=' is kept whole.
    names.push_back(entry.substr(0, entry.find('=')));
  }
  return ReadLayerOptions([](const char* name) { return std::getenv(name); }, names);
}

}  // namespace telvane
