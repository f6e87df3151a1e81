/*
 * Maps stretch mode numbers to string literals, so the result is never null.
 */
#include "src/common/stretch_mode_name.h"

namespace zelvo {

const char* StretchModeName(int stretch_mode) {
  switch (stretch_mode) {
    case 0:
      return "aspectFill";
    case 1:
      return "aspectFit";
    case 2:
      return "scaleToFit";
    default:
      return "";
  }
}

}  // namespace zelvo
