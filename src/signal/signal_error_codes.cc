/*
 * Maps signalling reply codes to SDK codes through one switch, in which several replies may share
 * a result.
 */
#include "src/signal/signal_error_codes.h"

namespace zelvo {

int SignalErrorToSdkError(int code) {
  switch (code) {
    case 10004:
    case 10012:
      return 21003;
    case 10052:
    case 10081:
    case 10082:
      return 21007;
    case 10055:
      return 21002;
    case 10061:
      return 21005;
    case 10063:
    case 10072:
    case 10073:
      // 10053 has no case of its own, so translating the result again leaves it unchanged.
      return 10053;
    case 10071:
    case 10078:
      return 21006;
    case 10091:
      return 24001;
    case 10092:
      return 24002;
    case 10093:
      return 24003;
    case 10094:
      return 24000;
    case 10095:
      return 24004;
    case 10096:
      return 24005;
    default:
      return code;
  }
}

}  // namespace zelvo
