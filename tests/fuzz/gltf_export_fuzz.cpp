// The glTF writer on recordings made from arbitrary bytes: the file always
// loads as binary glTF without errors or warnings, every accessor lies
// inside its buffer, and every key time is finite, later than the one
// before it and bit for bit the time of one of the samples, so that it reads
// back as the float it came from.
#include <tiny_gltf.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "export/gltf_export.h"
#include "export/gltf_keys.h"
#include "runtime/virtual/hmd_model.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/samples_from_bytes.h"

namespace {

using namespace telvane;

std::vector<float> Floats(const tinygltf::Model& model, int index) {
  FUZZ_CHECK(index >= 0 && static_cast<std::size_t>(index) < model.accessors.size(),
             "accessor %d of %zu", index, model.accessors.size());
  const tinygltf::Accessor& accessor = model.accessors[index];
  FUZZ_CHECK(accessor.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT, "accessor %d not float",
             index);
  FUZZ_CHECK(accessor.bufferView >= 0 &&
                 static_cast<std::size_t>(accessor.bufferView) < model.bufferViews.size(),
             "accessor %d: buffer view %d", index, accessor.bufferView);
  const tinygltf::BufferView& view = model.bufferViews[accessor.bufferView];
  FUZZ_CHECK(view.buffer >= 0 && static_cast<std::size_t>(view.buffer) < model.buffers.size(),
             "buffer view of accessor %d: buffer %d", index, view.buffer);
  const tinygltf::Buffer& buffer = model.buffers[view.buffer];
  std::vector<float> values(accessor.count * tinygltf::GetNumComponentsInType(accessor.type));
  const std::size_t begin = view.byteOffset + accessor.byteOffset;
  FUZZ_CHECK(begin + values.size() * sizeof(float) <= view.byteOffset + view.byteLength &&
                 view.byteOffset + view.byteLength <= buffer.data.size(),
             "accessor %d outside its buffer", index);
  if (!values.empty())
    std::memcpy(values.data(), buffer.data.data() + begin, values.size() * sizeof(float));
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<TrackingSample> samples = SamplesFromBytes(data, size);
  static const std::string path = FuzzOutputPath("telvane-fuzz.glb");
  static const ovrHmdDesc desc = DefaultHmdDesc();
  const Result<Exported> result = ExportGltf(samples, desc, path, nullptr);
  FUZZ_CHECK(result.Ok, "export failed: %s", result.Error.c_str());

  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string error, warning;
  FUZZ_CHECK(loader.LoadBinaryFromFile(&model, &error, &warning, path), "does not load: %s",
             error.c_str());
  FUZZ_CHECK(warning.empty(), "loads with a warning: %s", warning.c_str());

  // Key times count from the first sample's time (the first finite one).
  const float origin = KeyTimeOrigin(samples);
  std::set<uint32_t> sampleTimes;
  for (const TrackingSample& sample : samples) {
    const float time = KeyTime(sample.Time, origin);
    uint32_t bits;
    std::memcpy(&bits, &time, sizeof bits);
    sampleTimes.insert(bits);
  }
  for (const tinygltf::Animation& animation : model.animations) {
    for (const tinygltf::AnimationSampler& sampler : animation.samplers) {
      const std::vector<float> times = Floats(model, sampler.input);
      FUZZ_CHECK(times.size() <= samples.size(), "%zu keys for %zu samples", times.size(),
                 samples.size());
      for (std::size_t k = 0; k < times.size(); ++k) {
        FUZZ_CHECK(std::isfinite(times[k]), "key time %zu not finite", k);
        FUZZ_CHECK(k == 0 || times[k] > times[k - 1], "key time %zu not after the one before", k);
        uint32_t bits;
        std::memcpy(&bits, &times[k], sizeof bits);
        FUZZ_CHECK(sampleTimes.count(bits) == 1,
                   "key time %zu (%a) is no sample's time from the first", k,
                   static_cast<double>(times[k]));
      }
      Floats(model, sampler.output);
    }
  }
  return 0;
}
