#ifndef DEMO_CORE_MAIN_VIEW_H_
#define DEMO_CORE_MAIN_VIEW_H_

#include <string>
#include <vector>

#include "zvrtc/zv_types.h"

namespace zvdemo {

// Control ids of the main dialog.
enum ControlId : int {
  kEditUserId = 1000,
  kEditRoomName = 1001,
  kButtonLogin = 1002,
  kPreviewCamera = 1003,
  kPreviewCustomVideo = 1004,
  kButtonChat = 1005,
  kButtonSei = 1006,
  kPreviewScreen = 1007,
  kPreviewScreen2 = 1008,
  kButtonSubscribe = 1009,
  kUserList = 1016,
  kComboCamera = 1018,
  kComboRecording = 1019,
  kButtonRefreshCameras = 1020,
  kButtonKick = 1021,
  kSliderRecordingVolume = 1022,
  kSliderPlaybackVolume = 1023,
  kComboPlayback = 1024,
  kCheckMuteAudio = 1025,
  kCheckMuteVideo = 1026,
  kComboLocalRotation = 1027,
  kCheckMerge = 1028,
  kComboScreen = 1029,
  kComboRemoteRotation = 1030,
  kCheckTcp = 1031,
  kCheckMergeStretch = 1032,
  kButtonRefreshScreens = 1033,
  kCheckCrop = 1034,
  kEditAppId = 1035,
  kCheckMonitor = 1036,
  kCheckLocalMirror = 1037,
  kComboProfile = 1039,
  kCheckCustomVideo = 1040,
  kCheckCustomAudio = 1041,
  kComboLocalFill = 1042,
  kComboRemoteFill = 1043,
  kCheckRemoteMirror = 1044,
  kCheckCamera = 1045,
  kCheckScreen = 1046,
  kCheckMicrophone = 1047,
  kCheckPicture = 1048,
  kButtonMergeSettings = 1049,
  kButtonMultiProfile = 1050,
  kButtonDirectStreaming = 1051,
  kCheckScale = 1052,
  kEditCropX = 1053,
  kEditCropWidth = 1054,
  kEditCropHeight = 1055,
  kEditCropY = 1056,
  kEditScaleWidth = 1057,
  kEditScaleHeight = 1058,
  kCheckWindowGraphics = 1059,
  kCheckCameraMirror = 1060,
  kComboCropSource = 1061,
  kCheckStats = 1062,
};

// Panes of the status bar.
enum StatusPane : int {
  kPaneCallClock = 0,
  kPaneEvents = 1,
  kPaneVersion = 2,
};

// A screen rectangle: left, top, width, height.
struct WindowRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// What the controller needs of the main dialog's window. Implemented by the
// Qt dialog; a fake in tests. Texts are UTF-8. UI thread only.
class MainView {
 public:
  virtual ~MainView() = default;

  virtual bool IsChecked(int id) = 0;
  virtual void SetChecked(int id, bool checked) = 0;
  virtual void SetEnabled(int id, bool enabled) = 0;
  // Edits, button captions and the current text of drop-downs.
  virtual std::string Text(int id) = 0;
  virtual void SetText(int id, const std::string& text) = 0;
  // Drop-downs: entries replace the old ones; -1 is no selection.
  virtual void SetItems(int id, const std::vector<std::string>& items) = 0;
  virtual int SelectedIndex(int id) = 0;
  virtual void SelectIndex(int id, int index) = 0;
  virtual int SliderPosition(int id) = 0;
  virtual void SetStatus(int pane, const std::string& text) = 0;

  // The user list; a user id appears in at most one row, compared ignoring
  // case.
  virtual void InsertUserRow(const std::string& user_id,
                             const std::string& user_data) = 0;
  virtual void RemoveUserRow(const std::string& user_id) = 0;
  virtual void ClearUserRows() = 0;
  // The user id of the selected row, or empty.
  virtual std::string SelectedUser() = 0;

  // A message box that does not wait for the user.
  virtual void ShowNotice(const std::string& text) = 0;

  // The native window of a preview area (kPreviewCamera, ...).
  virtual zelvo::ZVWindowHandle PreviewWindow(int id) = 0;
  virtual void RepaintPreview(int id) = 0;
  // Remote render windows, by track id. Open returns 0 when no window could
  // be made; an open window of the same id is replaced.
  virtual zelvo::ZVWindowHandle OpenRenderWindow(const std::string& track_id,
                                                 const std::string& title) = 0;
  virtual void CloseRenderWindow(const std::string& track_id) = 0;
  virtual void MoveRenderWindow(const std::string& track_id,
                                const WindowRect& rect) = 0;
  // The main dialog's frame in screen coordinates.
  virtual WindowRect Frame() = 0;
  virtual void RestoreIfMinimized() = 0;

  // The call clock ticks OnCallClockTick every 100 ms while running.
  virtual void SetCallClockRunning(bool running) = 0;
};

}  // namespace zvdemo

#endif  // DEMO_CORE_MAIN_VIEW_H_
