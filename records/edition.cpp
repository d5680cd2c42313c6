#include "records/edition.h"

EditionSettings& edition_settings() {
  // Writable until message 1 says otherwise, so tools that never open the library can write.
  static EditionSettings settings;
  return settings;
}
