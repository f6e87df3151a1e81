#ifndef DEMO_CORE_MEDIA_FILES_H_
#define DEMO_CORE_MEDIA_FILES_H_

#include <cstddef>
#include <string>

namespace zvdemo {

// The media files of the demo's custom tracks and of the camera's
// replacement picture, in the working directory.
inline constexpr char kPcmFileName[] = "44100_16bits_2channels.pcm";
inline constexpr char kYuvFileName[] = "426x240.yuv";
inline constexpr char kPictureFileName[] = "pause_publish.jpeg";

inline constexpr int kYuvWidth = 426;
inline constexpr int kYuvHeight = 240;
inline constexpr size_t kYuvFrameBytes = kYuvWidth * kYuvHeight * 3 / 2;
inline constexpr int kPcmSampleRate = 44100;
inline constexpr int kPcmChannels = 2;
inline constexpr int kPcmBitsPerSample = 16;
// 20 ms of 44.1 kHz 16-bit stereo.
inline constexpr size_t kPcmChunkBytes = 3528;

// Makes each of the three files in `directory` that is absent: a looping
// clip of I420 frames with a moving square, a two-tone stereo PCM signal and
// a "paused" picture. Each file appears whole or not at all, so that two
// programs starting in one folder never read a half-written file. False when
// a file could not be made.
bool EnsureMediaFiles(const std::string& directory);

// The generators behind EnsureMediaFiles.
std::string MakeYuvClip(int frame_count);
std::string MakePcmSignal(int chunk_count);
// Empty when the JPEG encoder fails.
std::string MakePausePicture();

}  // namespace zvdemo

#endif  // DEMO_CORE_MEDIA_FILES_H_
