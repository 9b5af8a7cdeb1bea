/*
 * Recognises the files SQLite keeps beside a take. TakeOfCompanion strips a known companion suffix
 * and returns the remaining path only when LooksLikeTake accepts it. LooksLikeSqliteLog judges a
 * file by its first 96 bytes alone, checking them against three header patterns.
 */
#include "takes/take_companions.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "takes/take_database.h"

namespace telvane {

namespace {

constexpr unsigned char kJournalMagic[] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr uint32_t kLogVersion = 3007000;
constexpr std::size_t kIndexHeaderBytes = 48;  // kept twice at the start of the index

uint32_t BigEndian32(const unsigned char* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
         uint32_t{bytes[3]};
}

}  // namespace

std::string TakeOfCompanion(const std::string& path) {
  for (const char* suffix : kTakeCompanionSuffixes) {
    const std::size_t length = std::strlen(suffix);
    // The path must be longer than the suffix, so a bare "-wal" names no take.
    if (path.size() <= length || path.compare(path.size() - length, length, suffix) != 0) continue;
    std::string take = path.substr(0, path.size() - length);
    if (LooksLikeTake(take)) return take;
  }
  return {};
}

bool LooksLikeSqliteLog(const std::string& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream file(std::filesystem::path(path), std::ios::binary);
  // Zero-filled, so a short file leaves zeros beyond the bytes actually read.
  unsigned char bytes[2 * kIndexHeaderBytes] = {};
  file.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  const auto got = static_cast<std::size_t>(file.gcount());
  if (got >= sizeof kJournalMagic && std::memcmp(bytes, kJournalMagic, sizeof kJournalMagic) == 0)
    return true;
  // Both words are read big-endian, and the low bit of the first is masked off so that both of its
  // variants match.
  if (got >= 8 && (BigEndian32(bytes) & ~1u) == 0x377f0682 && BigEndian32(bytes + 4) == kLogVersion)
    return true;
  // The index starts with its version in the machine's byte order, and
  // holds its header twice.
  uint32_t indexVersion = 0;
  std::memcpy(&indexVersion, bytes, sizeof indexVersion);
  // Only this test needs all 96 bytes, since it compares the first 48 with the next 48; a shorter
  // file fails it.
  return got == sizeof bytes && indexVersion == kLogVersion &&
         std::memcmp(bytes, bytes + kIndexHeaderBytes, kIndexHeaderBytes) == 0;
}

}  // namespace telvane
