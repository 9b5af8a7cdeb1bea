// Placeholder until the COLLADA writer lands.
#include "export/collada_export.h"

ExportResult ExportCollada(std::span<const TrackingSample>, ovrSession, const std::string&,
                           std::time_t) {
  return {false, "not implemented"};
}
