/*
 * Encodes RGBA pixels to PNG in memory with stb's writer, dropping alpha, then writes the bytes to
 * the path and removes the file when writing or closing fails.
 */
#include "app/present/picture_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace telvane {

namespace {

// The callback stb's writer calls: it appends each chunk stb emits to the byte vector passed as
// context.
void Append(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(context);
  const auto* from = static_cast<const unsigned char*>(data);
  bytes->insert(bytes->end(), from, from + size);
}

}  // namespace

Result<> WritePngFile(const std::string& path, int width, int height,
                      const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return Fail("there is no picture to save");
  }
  // Opaque: the picture's alpha is what blending left, not a transparency.
  std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0, n = rgba.size() / 4; i < n; ++i) {
    std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
  }
  std::vector<unsigned char> png;
  // The stride is width * 3 bytes with rows packed; stb returns 0 on failure.
  if (stbi_write_png_to_func(Append, &png, width, height, 3, rgb.data(), width * 3) == 0) {
    return Fail("the picture could not be encoded");
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return Fail(std::strerror(errno));
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // errno is kept before fclose, which could change it.
  const int error = written ? 0 : errno;
  if (std::fclose(file) != 0 || !written) {
    std::remove(path.c_str());
    // When neither call set errno, the reason given is EIO's text.
    return Fail(std::strerror(error != 0 ? error : EIO));
  }
  return Done{};
}

}  // namespace telvane
