/*
 * Holds one picture type name in the library context and accepts a picture whose type name equals
 * it or the generic name.
 */
#include "LibGame/PictureTypeCheck.h"

#include <cstring>

#include "LibApp/Trace.h"
#include "LibGaf/GafFormat.h"
#include "LibGame/LibGameContext.h"

void SetPictureKeyName(const char* name) { LibGame().pictureKeyName = name ? name : ""; }

bool IsPictureTypeAccepted(const char* typeName) {
  // While the key name is empty, only the generic name passes.
  if (typeName && ((!LibGame().pictureKeyName.empty() && std::strcmp(typeName, LibGame().pictureKeyName.c_str()) == 0) ||
                   std::strcmp(typeName, gaf::kGenericTypeName) == 0))
    return true;
  const SrcPos pos{"LibGame/Picture004", static_cast<u32>(__LINE__)};
  Trace(&pos, 0, "error.");
  return false;
}
