// Scenario documents: JSON text to a VirtualHeadsetScenario, with errors
// that name the key and what it must hold. The format is described in
// runtime/virtual/scenario_format.md.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "records/tracked_devices.h"
#include "runtime/virtual/hmd_model.h"
#include "runtime/virtual/virtual_headset.h"
#include "text/printable_text.h"

namespace telvane {

namespace {

using nlohmann::json;

// Scenario documents are a few levels deep; deeper nesting is refused before
// parsing, so that nothing walking the document (quoting a value in an error
// included) goes deeper than this.
constexpr int kMaxNesting = 64;

// The longest error text, so that the printed line stays short.
constexpr std::size_t kMaxErrorChars = 120;

// Trackers a scenario may list: more than a sample keeps, fewer than would
// make a scenario file slow to answer.
constexpr std::size_t kMaxScenarioTrackers = 256;

// "line L, column C" of the byte at `offset` (both counted from 1).
std::string Position(std::string_view text, std::size_t offset) {
  // An offset past the end is treated as the end, so a parser position beyond the last byte still
  // maps to a place in the text.
  offset = std::min(offset, text.size());
  std::size_t line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// Walks the text once, without recursion, and reports the first bracket that
// opens a value nested deeper than kMaxNesting. Brackets inside strings do not
// count; for text that is not JSON the parser's own error follows.
Result<> CheckNesting(std::string_view text) {
  // depth counts open brackets outside strings. Closing brackets only lower it, and any imbalance
  // is left to the syntax check that follows.
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // After a backslash the next character is skipped, so \" does not end a string and \\" does.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) {
        return Fail(Position(text, i) + ": values nested more than " + std::to_string(kMaxNesting) +
                    " deep");
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return Done{};
}

// Accepts every document and keeps the first syntax error the parser meets,
// with its place in the text.
struct SyntaxCheck : nlohmann::json_sax<json> {
  // Every value callback returns true, so nothing is built or stored. Only parse_error returns
  // false, which stops sax_parse at the first error.
  explicit SyntaxCheck(std::string_view text) : Text(text) {}
  std::string_view Text;
  std::string Error;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    // The library's texts read "[json.exception.parse_error.101] parse error
    // at line 3, column 5: syntax error ..." or "[json.exception.
    // out_of_range.406] number overflow ...": keep what follows the tag and
    // the library's own place, and put ours (known for every error) first.
    // `position` counts the bytes read, the offending one included.
    std::string_view what = ex.what();
    // This strips the bracketed tag and the space after it, so "[json.exception.parse_error.101]
    // parse error at ..." becomes "parse error at ...".
    if (const std::size_t tag = what.find("] ");
        !what.empty() && what[0] == '[' && tag != std::string_view::npos)
      what.remove_prefix(tag + 2);
    // For parse errors, everything up to the first ": " is the library's own place and is dropped,
    // leaving "syntax error ...". Other errors keep their whole text.
    if (what.starts_with("parse error"))
      if (const std::size_t colon = what.find(": "); colon != std::string_view::npos)
        what.remove_prefix(colon + 2);
    // position counts the bytes read, so the offending byte sits at position - 1. For example,
    // position 7 names byte 6. Zero, meaning nothing was read, maps to offset 0.
    Error = Position(Text, position == 0 ? 0 : position - 1) + ": " + std::string(what);
    return false;
  }
};

// `text` in double quotes, with quotes, backslashes and control characters
// escaped as in JSON. Bytes from 0x80 on stay: the finished message escapes
// them.
std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string Cut(std::string text, std::size_t maxChars) {
  // A longer text keeps maxChars - 3 bytes plus "...", so the result is exactly maxChars long. For
  // example, a 50-byte text cut to 40 keeps 37 bytes.
  if (text.size() > maxChars) text = text.substr(0, maxChars - 3) + "...";
  return text;
}

// A value as quoted in an error: strings as written, anything else as JSON.
std::string Shown(const json& value) {
  // Strings go through Quoted rather than dump, so control characters appear escaped. Either way,
  // the shown value is at most 40 bytes.
  if (value.is_string()) return Cut(Quoted(value.get_ref<const std::string&>()), 40);
  // Non-strings are dumped on one line without indentation, and invalid UTF-8 inside them is
  // replaced instead of throwing.
  return Cut(value.dump(-1, ' ', false, json::error_handler_t::replace), 40);
}

// Reads one document into a scenario, stopping at the first problem.
class Reader {
 public:
  // Errors go through the reference into the caller's string, so that string must outlive the
  // Reader.
  explicit Reader(std::string& error) : error_(error) {}

  // Every check returns Fail on a problem, so false travels up and the message of the last Fail
  // call is the one kept. Pass no value when the problem is the key itself.
  bool Fail(const std::string& key, const std::string& problem, const json* value = nullptr) {
    // The key is quoted as JSON, so a key holding control characters cannot
    // break the message's single line.
    error_ = Cut(Quoted(key), 60) + ": " + problem;
    if (value != nullptr) error_ += " (got " + Shown(*value) + ")";
    return false;
  }

  bool Bool(const std::string& key, const json& value, bool& out) {
    if (!value.is_boolean()) return Fail(key, "must be true or false", &value);
    out = value.get<bool>();
    return true;
  }

  bool Integer(const std::string& key, const json& value, int64_t low, int64_t high, int64_t& out) {
    std::optional<int64_t> number;
    // An unsigned value above INT64_MAX leaves number empty and fails as out of range. A float
    // such as 2.0 is not an integer here and fails too.
    if (value.is_number_unsigned()) {
      const uint64_t u = value.get<uint64_t>();
      if (u <= static_cast<uint64_t>(INT64_MAX)) number = static_cast<int64_t>(u);
    } else if (value.is_number_integer()) {
      number = value.get<int64_t>();
    }
    // Both limits are inclusive: with 0 and 8, the values 0 and 8 pass and -1 and 9 fail.
    if (!number || *number < low || *number > high)
      return Fail(key,
                  "must be an integer from " + std::to_string(low) + " to " + std::to_string(high),
                  &value);
    out = *number;
    return true;
  }

  bool Float(const std::string& key, const json& value, float& out) {
    if (!value.is_number()) return Fail(key, "must be a number", &value);
    const double number = value.get<double>();
    // Values a float cannot hold are refused. For example, 1e39 fails, while 1e-50 passes and
    // rounds towards zero.
    if (!std::isfinite(number) || std::fabs(number) > FLT_MAX)
      return Fail(key, "is out of range", &value);
    out = static_cast<float>(number);
    return true;
  }

  // In this fixed-field overload the text must leave a byte for the terminator. For example, size
  // 64 accepts at most 63 bytes.
  bool Text(const std::string& key, const json& value, char* out, std::size_t size) {
    if (!value.is_string()) return Fail(key, "must be a text", &value);
    const std::string& text = value.get_ref<const std::string&>();
    if (text.size() >= size)
      return Fail(key, "must be at most " + std::to_string(size - 1) + " bytes long", &value);
    // The whole field is zeroed first, so no earlier bytes remain after the terminator.
    std::memset(out, 0, size);
    std::memcpy(out, text.data(), text.size());
    return true;
  }

  bool Floats(const std::string& key, const json& value, std::size_t count, float* out,
              const char* shape) {
    // The shape is checked before indexing, so value[i] exists for every i below count.
    if (!value.is_array() || value.size() != count)
      return Fail(key, std::string("must be ") + shape, &value);
    for (std::size_t i = 0; i < count; ++i)
      if (!Float(key + "[" + std::to_string(i) + "]", value[i], out[i])) return false;
    return true;
  }

  bool Size(const std::string& key, const json& value, int64_t high, ovrSizei& out) {
    if (!value.is_array() || value.size() != 2) return Fail(key, "must be [width, height]", &value);
    int64_t w = 0, h = 0;
    // Both edges are range-checked against high before the narrowing cast below.
    if (!Integer(key + "[0]", value[0], 0, high, w) || !Integer(key + "[1]", value[1], 0, high, h))
      return false;
    out = ovrSizei{static_cast<int>(w), static_cast<int>(h)};
    return true;
  }

  bool Points(const std::string& key, const json& value, std::vector<ovrVector3f>& out) {
    if (!value.is_array()) return Fail(key, "must be a list of points [x, y, z]", &value);
    // out is cleared first, so the list replaces any earlier points. An empty array is accepted
    // and yields no points.
    out.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
      float xyz[3] = {};
      if (!Floats(key + "[" + std::to_string(i) + "]", value[i], 3, xyz, "a point [x, y, z]"))
        return false;
      out.push_back(ovrVector3f{xyz[0], xyz[1], xyz[2]});
    }
    return true;
  }

  bool Controllers(const std::string& key, const json& value, unsigned int& out) {
    // A number is taken as a raw bit mask from 0 to UINT32_MAX, and an array as controller names.
    if (!value.is_array()) {
      int64_t mask = 0;
      if (!Integer(key, value, 0, UINT32_MAX, mask)) return false;
      out = static_cast<unsigned int>(mask);
      return true;
    }
    struct Name {
      const char* Text;
      unsigned int Mask;
    };
    static constexpr Name kNames[] = {
        {"LTouch", ovrControllerType_LTouch},   {"RTouch", ovrControllerType_RTouch},
        {"Touch", ovrControllerType_Touch},     {"Remote", ovrControllerType_Remote},
        {"XBox", ovrControllerType_XBox},       {"Object0", ovrControllerType_Object0},
        {"Object1", ovrControllerType_Object1}, {"Object2", ovrControllerType_Object2},
        {"Object3", ovrControllerType_Object3}};
    // Names are ORed together, so duplicates do nothing and an empty list means no controllers.
    // For example, ["LTouch", "Touch"] gives the Touch mask.
    out = 0;
    for (const json& item : value) {
      const Name* found = nullptr;
      // Matching is exact and case-sensitive, and a non-string item never matches.
      if (item.is_string())
        for (const Name& name : kNames)
          if (item.get_ref<const std::string&>() == name.Text) found = &name;
      if (found == nullptr)
        return Fail(key, "names must be LTouch, RTouch, Touch, Remote, XBox or Object0 to Object3",
                    &item);
      out |= found->Mask;
    }
    return true;
  }

  bool HmdDesc(const std::string& key, const json& value, ovrHmdDesc& desc) {
    if (!value.is_object()) return Fail(key, "must be an object", &value);
    // Keys are applied onto desc as the caller prefilled it, so fields no key names keep their
    // values.
    for (const auto& [name, item] : value.items()) {
      const std::string path = key + "." + name;
      int64_t n = 0;
      bool ok = true;
      if (name == "type") {
        ok = Integer(path, item, 0, INT32_MAX, n);
        desc.Type = static_cast<ovrHmdType>(n);
      } else if (name == "productName") {
        ok = Text(path, item, desc.ProductName, sizeof(desc.ProductName));
      } else if (name == "manufacturer") {
        ok = Text(path, item, desc.Manufacturer, sizeof(desc.Manufacturer));
      } else if (name == "serialNumber") {
        ok = Text(path, item, desc.SerialNumber, sizeof(desc.SerialNumber));
      } else if (name == "vendorId" || name == "productId") {
        // Both ids accept 0 to 65535 before being stored in their 16-bit fields.
        ok = Integer(path, item, 0, UINT16_MAX, n);
        (name == "vendorId" ? desc.VendorId : desc.ProductId) = static_cast<int16_t>(n);
      } else if (name == "firmware") {
        int64_t major = 0, minor = 0;
        // The shape is checked before item[0] and item[1] are read. Missing or extra parts fail
        // with the [major, minor] message.
        ok = item.is_array() && item.size() == 2
                 ? Integer(path + "[0]", item[0], INT16_MIN, INT16_MAX, major) &&
                       Integer(path + "[1]", item[1], INT16_MIN, INT16_MAX, minor)
                 : Fail(path, "must be [major, minor]", &item);
        desc.FirmwareMajor = static_cast<int16_t>(major);
        desc.FirmwareMinor = static_cast<int16_t>(minor);
      } else if (name == "availableHmdCaps" || name == "defaultHmdCaps" ||
                 name == "availableTrackingCaps" || name == "defaultTrackingCaps") {
        ok = Integer(path, item, 0, UINT32_MAX, n);
        uint32_t& field = name == "availableHmdCaps"        ? desc.AvailableHmdCaps
                          : name == "defaultHmdCaps"        ? desc.DefaultHmdCaps
                          : name == "availableTrackingCaps" ? desc.AvailableTrackingCaps
                                                            : desc.DefaultTrackingCaps;
        field = static_cast<uint32_t>(n);
      } else if (name == "defaultEyeFov" || name == "maxEyeFov") {
        ovrFovPort* fov = name == "defaultEyeFov" ? desc.DefaultEyeFov : desc.MaxEyeFov;
        // Each eye's four tangents are written from UpTan onward, in the order up, down, left,
        // right, left eye first.
        ok = item.is_array() && item.size() == 2
                 ? Floats(path + "[0]", item[0], 4, &fov[0].UpTan, "[up, down, left, right]") &&
                       Floats(path + "[1]", item[1], 4, &fov[1].UpTan, "[up, down, left, right]")
                 : Fail(path, "must be two fields of view, left eye then right eye", &item);
      } else if (name == "resolution") {
        ok = Size(path, item, 65536, desc.Resolution);
      } else if (name == "refreshRate") {
        ok = Float(path, item, desc.DisplayRefreshRate);
      } else {
        // An unknown key fails at once, naming its full dotted path, so a misspelt key never
        // passes unnoticed.
        return Fail(path, "unknown key");
      }
      if (!ok) return false;
    }
    return true;
  }

  // Unlike the fixed-field overload, maxBytes is inclusive here. The tracker callers pass the
  // field size minus one.
  bool Text(const std::string& key, const json& value, std::size_t maxBytes, std::string& out) {
    if (!value.is_string() || value.get_ref<const std::string&>().size() > maxBytes)
      return Fail(key, "must be a text of at most " + std::to_string(maxBytes) + " bytes", &value);
    out = value.get<std::string>();
    return true;
  }

  bool Tracker(const std::string& path, const json& value, VirtualTracker& tracker) {
    if (!value.is_object()) return Fail(path, "must be an object", &value);
    // name is required. It is checked before the keys are walked, so its absence is reported for
    // the tracker as a whole.
    if (!value.contains("name")) return Fail(path, "needs a \"name\"");
    for (const auto& [name, item] : value.items()) {
      const std::string key = path + "." + name;
      bool ok = true;
      if (name == "name") {
        ok = Text(key, item, kDeviceNameBytes - 1, tracker.Name);
      } else if (name == "role") {
        ok = Text(key, item, kDeviceRoleBytes - 1, tracker.Role);
      } else if (name == "motion") {
        // A non-string becomes an empty text, which fails every comparison, so the error still
        // shows the value received.
        const std::string text = item.is_string() ? item.get<std::string>() : std::string();
        if (text == "body")
          tracker.Motion = TrackerMotion::Body;
        else if (text == "still")
          tracker.Motion = TrackerMotion::Still;
        else if (text == "orbit")
          tracker.Motion = TrackerMotion::Orbit;
        else
          ok = Fail(key, "must be \"body\", \"still\" or \"orbit\"", &item);
      } else if (name == "offset") {
        ok = Floats(key, item, 3, &tracker.Offset.x, "[x, y, z]");
      } else if (name == "from" || name == "until") {
        // Any finite number is accepted, including negatives. Nothing compares from with until, so
        // from >= until gives a tracker that is never present.
        if (!item.is_number() || !std::isfinite(item.get<double>()))
          ok = Fail(key, "must be a number of seconds", &item);
        else
          (name == "from" ? tracker.From : tracker.Until) = item.get<double>();
      } else {
        return Fail(key, "unknown key");
      }
      if (!ok) return false;
    }
    return true;
  }

  bool Trackers(const std::string& key, const json& value, std::vector<VirtualTracker>& out) {
    // The length is checked before assign, so at most 256 trackers are ever allocated.
    if (!value.is_array() || value.size() > kMaxScenarioTrackers)
      return Fail(key,
                  "must be a list of at most " + std::to_string(kMaxScenarioTrackers) + " trackers",
                  &value);
    // Each tracker starts as a default VirtualTracker, so keys a tracker leaves out keep those
    // defaults.
    out.assign(value.size(), VirtualTracker{});
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!Tracker(key + "[" + std::to_string(i) + "]", value[i], out[i])) return false;
    }
    return true;
  }

  // nlohmann::json keeps object keys sorted, so keys are read in that order. The first bad one is
  // reported and leaves s partly filled.
  bool Document(const json& document, VirtualHeadsetScenario& s) {
    if (!document.is_object()) {
      error_ = "a scenario must be a JSON object";
      return false;
    }
    for (const auto& [key, value] : document.items()) {
      int64_t n = 0;
      bool ok = true;
      if (key == "description") {
        // description must be a text but is not stored.
        ok = value.is_string() || Fail(key, "must be a text", &value);
      } else if (key == "motion") {
        ok = Bool(key, value, s.Motion);
      } else if (key == "initializeFails") {
        ok = Bool(key, value, s.InitializeFails);
      } else if (key == "createFails") {
        ok = Bool(key, value, s.CreateFails);
      } else if (key == "connectedControllers") {
        ok = Controllers(key, value, s.ConnectedControllers);
      } else if (key == "sensorCount") {
        ok = Integer(key, value, 0, 8, n);
        s.SensorCount = static_cast<int>(n);
      } else if (key == "boundary") {
        ok = Bool(key, value, s.Boundary);
      } else if (key == "outerBoundary") {
        // emplace() makes the override present before its points are read. A failure here fails
        // the whole parse, so a partial list is never used.
        ok = Points(key, value, s.OuterBoundary.emplace());
      } else if (key == "playArea") {
        ok = Points(key, value, s.PlayArea.emplace());
      } else if (key == "boundaryExtraPointsOnFetch") {
        // This is the count GetBoundaryGeometry adds to the count it reports when fetching.
        ok = Integer(key, value, 0, 1000, n);
        s.BoundaryExtraPointsOnFetch = static_cast<int>(n);
      } else if (key == "initialHudMode") {
        ok = Integer(key, value, INT32_MIN, INT32_MAX, n);
        s.InitialHudMode = static_cast<int>(n);
      } else if (key == "nonFinite") {
        const bool isText = value.is_string();
        const std::string text = isText ? value.get<std::string>() : std::string();
        // Anything other than these three texts, including a non-string, fails with the value
        // received.
        if (text == "none")
          s.NonFinite = NonFiniteKind::None;
        else if (text == "nan")
          s.NonFinite = NonFiniteKind::NaN;
        else if (text == "inf")
          s.NonFinite = NonFiniteKind::Infinity;
        else
          ok = Fail(key, "must be \"none\", \"nan\" or \"inf\"", &value);
      } else if (key == "trackers") {
        ok = Trackers(key, value, s.Trackers);
      } else if (key == "handJoints") {
        ok = Bool(key, value, s.HandJoints);
      } else if (key == "gaze") {
        ok = Bool(key, value, s.Gaze);
      } else if (key == "hmdDesc") {
        // The override starts from the default description, so an hmdDesc naming only some keys
        // keeps the rest of the defaults.
        ok = HmdDesc(key, value, s.HmdDesc.emplace(DefaultHmdDesc()));
      } else if (key == "fovTextureSize") {
        ok = Size(key, value, kMaxTextureEdge, s.FovTextureSize.emplace());
      } else {
        // Unknown top-level keys fail at once rather than being ignored.
        return Fail(key, "unknown key");
      }
      if (!ok) return false;
    }
    return true;
  }

 private:
  std::string& error_;
};

}  // namespace

Result<VirtualHeadsetScenario> ParseScenario(const std::string& jsonText) {
  // Every error ends up as one short line of printable text.
  const auto fail = [](const std::string& problem) {
    // Every error passes through PrintableLine, so the result is one line of at most
    // kMaxErrorChars printable characters.
    return Fail(PrintableLine(problem, kMaxErrorChars));
  };
  // A scenario is text: a NUL byte (and whatever follows it) is not.
  if (const std::size_t nul = jsonText.find('\0'); nul != std::string::npos) {
    // The offset counts from 0, and the first NUL found is the one reported.
    return fail("a NUL byte at offset " + std::to_string(nul) + ": not a text file");
  }
  // Nesting is checked before either parser runs, so a deep document is refused with its own
  // message and never walked.
  if (const Result<> nesting = CheckNesting(jsonText); !nesting.Ok) return fail(nesting.Error);
  SyntaxCheck check(jsonText);
  // The SAX pass only locates the first syntax error by line and column. An empty Error falls back
  // to a generic message.
  if (!json::sax_parse(jsonText, &check))
    return fail(check.Error.empty() ? "syntax error" : check.Error);
  // The text is parsed again, with exceptions off, to build the tree. is_discarded covers any
  // failure the SAX pass did not report.
  const json document = json::parse(jsonText, nullptr, false);
  if (document.is_discarded()) return fail("syntax error");
  VirtualHeadsetScenario parsed;
  std::string problem;
  // problem is filled through the Reader's reference, and parsed is returned only when every key
  // was accepted.
  if (!Reader(problem).Document(document, parsed)) return fail(problem);
  return parsed;
}

}  // namespace telvane
