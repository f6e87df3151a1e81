#ifndef SRC_COMMON_ZV_REMOTE_USER_INFO_H_
#define SRC_COMMON_ZV_REMOTE_USER_INFO_H_

#include <string>

namespace zelvo {

// One remote user of a room as the signalling server announces it; the
// session reports them and the room's store keeps them.
struct ZVRemoteUserInfo {
  std::string user_id;
  std::string user_data;
};

}  // namespace zelvo

#endif  // SRC_COMMON_ZV_REMOTE_USER_INFO_H_
