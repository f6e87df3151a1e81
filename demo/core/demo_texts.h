/*
 * Holds the demo's user-visible texts as constants, some finished and some with printf
 * placeholders that Format can fill in. Format sends each argument through a FormatArg overload,
 * which turns it into a type that snprintf accepts, and returns the result as a string. The
 * pattern reaches Format as a plain run-time pointer, so the caller must match its placeholders in
 * number, order and type.
 */
#ifndef DEMO_CORE_DEMO_TEXTS_H_
#define DEMO_CORE_DEMO_TEXTS_H_

#include <cstdio>
#include <string>

namespace zvdemo {
namespace texts {

// Captions.
inline constexpr char kLogin[] = "登录";
inline constexpr char kLoggingIn[] = "登录中";
inline constexpr char kLeave[] = "离开";
inline constexpr char kSubscribe[] = "订阅流";
inline constexpr char kUnsubscribe[] = "取消订阅流";
inline constexpr char kMultiProfileOn[] = "开启多流";
inline constexpr char kMultiProfileOff[] = "关闭多流";

// Status panes.
inline constexpr char kCallClockStart[] = "通话时长：00:00::00";
inline constexpr char kStatusIdle[] = "连麦状态";
inline constexpr char kTokenFailed[] =
    "获取房间 token 失败，请检查您的网络是否正常！Err:%d";
inline constexpr char kTokenOk[] = "获取房间 token 成功！";
inline constexpr char kNotInRoom[] = "当前未登录房间！";
inline constexpr char kLoggedIn[] = "登录成功！";
inline constexpr char kReconnectedSelf[] = "%s 重连成功！";
inline constexpr char kReconnectingSelf[] = "%s 正在重连！";
inline constexpr char kKickedOut[] = "被踢出！";
inline constexpr char kLeftRoom[] = "离开房间！";
inline constexpr char kJoinFailed[] = "加入房间失败, error code: %d,err: %s";
inline constexpr char kUserJoined[] = "%s 加入了房间！";
inline constexpr char kUserLeft[] = "%s 离开了房间！";
inline constexpr char kUserReconnecting[] = "%s 用户正在重连";
inline constexpr char kUserReconnected[] = "%s 用户重连成功";
inline constexpr char kKickRequested[] =
    "%s 请求踢出您（只有服务端的踢出才生效）";
inline constexpr char kPublished[] = "发布成功！";
inline constexpr char kPublishFailed[] = "发布失败, error code: %d,err: %s";
inline constexpr char kProfileChanged[] = "切换大小流成功,%s : %s : %d ";
inline constexpr char kMuted[] = "%s:%s  开启 mute";
inline constexpr char kUnmuted[] = "%s:%s  取消 mute";
inline constexpr char kStreamStarted[] = "%s  转推成功";
inline constexpr char kStreamStopped[] = "%s  停止转推";
inline constexpr char kStreamUpdated[] = "%s  转推任务更新";
// Takes a string, two ints and a string, in that order; an int in place of a string would make
// snprintf read the number as a pointer.
inline constexpr char kStreamFailed[] = "%s 转推失败,%d : %d : %s ";
inline constexpr char kCameraFailed[] = "摄像头打开失败: code: %d, msg:%s ";

// Message boxes.
inline constexpr char kNeedRoomAndUser[] =
    "Room ID and Player ID can't be NULL!";
inline constexpr char kSelectUserToKick[] = "请选中要踢出的用户！";
inline constexpr char kCannotKickSelf[] = "不允许踢出自己！";
inline constexpr char kNoCamera[] = "您当前没有任何视频设备！";
inline constexpr char kVideoDeviceRemoved[] = "视频设备：%s 被拔出！";
inline constexpr char kAudioDeviceRemoved[] = "音频设备：%s 被拔出！";
inline constexpr char kPcmFileMissing[] =
    "PCM 文件:%s 打开失败，请确认此文件件是否存在!";
inline constexpr char kYuvFileMissing[] =
    "YUV 文件:%s 打开失败，请确认此文件是否存在!";

// A std::string cannot go through C variable arguments, so its character pointer goes instead. The
// pointer stays valid because the string outlives the snprintf call; even a temporary made from a
// literal argument lives until that full expression ends.
inline const char* FormatArg(const std::string& text) {
  return text.c_str();
}
inline int FormatArg(int value) {
  return value;
}

// printf-style formatting into 1024 bytes, cut to fit.
template <typename... Args>
std::string Format(const char* format, const Args&... args) {
  // Room for 1023 bytes of text and the terminating zero that snprintf writes even when it cuts,
  // which the conversion to std::string on return relies on.
  char text[1024];
  std::snprintf(text, sizeof(text), format, FormatArg(args)...);
  return text;
}

}  // namespace texts
}  // namespace zvdemo

#endif  // DEMO_CORE_DEMO_TEXTS_H_
