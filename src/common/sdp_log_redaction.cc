/*
 * Copies an SDP text line by line, masking the ICE password.
 */
#include "src/common/sdp_log_redaction.h"

namespace zelvo {

std::string RedactSdp(const std::string& sdp) {
  static const std::string kPassword = "a=ice-pwd:";
  std::string out;
  out.reserve(sdp.size());
  size_t pos = 0;
  while (pos < sdp.size()) {
    size_t line_end = sdp.find('\n', pos);
    if (line_end == std::string::npos)
      line_end = sdp.size();
    else
      ++line_end;
    // Matches only at the start of a line. For "a=ice-pwd:abc\r\n" at pos 0, line_end is 15 and
    // `ending` steps back to 13, so "***" is followed by the two ending characters.
    if (sdp.compare(pos, kPassword.size(), kPassword) == 0) {
      out += kPassword;
      out += "***";
      // Keep the line's own ending ("\r\n" or "\n").
      size_t ending = line_end;
      while (ending > pos &&
             (sdp[ending - 1] == '\n' || sdp[ending - 1] == '\r'))
        --ending;
      out.append(sdp, ending, line_end - ending);
    } else {
      out.append(sdp, pos, line_end - pos);
    }
    pos = line_end;
  }
  return out;
}

}  // namespace zelvo
