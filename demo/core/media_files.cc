/*
 * Generates the demo's sample video, audio and still picture in memory and stores those that are
 * absent. EnsureMediaFiles checks each target, calls its generator only when needed and passes the
 * bytes to WriteWhole, which treats an empty result as failure. The layouts must match the
 * constants in the header, since the raw files carry no description of their own format.
 */
#include "demo/core/media_files.h"

#include <turbojpeg.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

namespace zvdemo {
namespace {

constexpr int kClipFrames = 90;  // 3 s at 30 frames per second
constexpr int kPcmChunks = 200;  // 4 s
constexpr int kSquare = 48;

// Tests existence only, so a file already there is kept whatever it contains; delete it to see a
// changed generator's output.
bool FileExists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// Writes beside the target and renames, so readers see all or nothing.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  if (bytes.empty())
    return false;
  // The process id keeps two programs from writing the same temporary file, and staying in the
  // target's directory keeps the rename within one file system.
  const std::string temporary =
      path + ".part" + std::to_string(static_cast<long>(getpid()));
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
      return false;
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool EnsureFile(const std::string& path, std::string (*make)()) {
  return FileExists(path) || WriteWhole(path, make());
}

}  // namespace

std::string MakeYuvClip(int frame_count) {
  // Rounds up to 213 x 120. The planes take 102240 + 2 * 25560 = 153360 bytes, exactly
  // kYuvFrameBytes; with an odd width or height the rounded planes would outgrow the buffer.
  const int chroma_width = (kYuvWidth + 1) / 2;
  const int chroma_height = (kYuvHeight + 1) / 2;
  std::string clip;
  clip.reserve(kYuvFrameBytes * frame_count);
  std::vector<uint8_t> frame(kYuvFrameBytes);
  for (int n = 0; n < frame_count; ++n) {
    uint8_t* y_plane = frame.data();
    uint8_t* u_plane = y_plane + kYuvWidth * kYuvHeight;
    uint8_t* v_plane = u_plane + chroma_width * chroma_height;
    // A diagonal gradient, with a bright square crossing it once per loop.
    const int square_x = (kYuvWidth - kSquare) * n / frame_count;
    // The top edge swings around 96 by at most 60, from 36 to 156, so the 48-pixel square stays
    // inside the 240 rows. With 90 frames, square_x goes from 0 to 378 * 89 / 90 = 373.
    const int square_y =
        (kYuvHeight - kSquare) / 2 +
        static_cast<int>(60 * std::sin(2 * M_PI * n / frame_count));
    for (int row = 0; row < kYuvHeight; ++row) {
      for (int col = 0; col < kYuvWidth; ++col) {
        const bool in_square = col >= square_x && col < square_x + kSquare &&
                               row >= square_y && row < square_y + kSquare;
        // The gradient peaks at 40 + (425 + 239) / 6 = 150, so the cast to a byte loses nothing.
        y_plane[row * kYuvWidth + col] =
            in_square ? 235 : static_cast<uint8_t>(40 + (col + row) / 6);
      }
    }
    for (int row = 0; row < chroma_height; ++row) {
      for (int col = 0; col < chroma_width; ++col) {
        u_plane[row * chroma_width + col] =
            static_cast<uint8_t>(128 + (col - chroma_width / 2) / 3);
        v_plane[row * chroma_width + col] =
            static_cast<uint8_t>(128 + (row - chroma_height / 2) / 2);
      }
    }
    clip.append(reinterpret_cast<const char*>(frame.data()), frame.size());
  }
  return clip;
}

std::string MakePcmSignal(int chunk_count) {
  // 3528 / 4 * 200 = 176400 stereo samples, 4 s. Both tones complete whole cycles in every 5
  // chunks (44 and 66), so a count divisible by 5 loops without a jump in the wave.
  const size_t frames = kPcmChunkBytes / 4 * chunk_count;
  std::string pcm(frames * 4, '\0');
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kPcmSampleRate;
    const int16_t left =
        static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
    const int16_t right =
        static_cast<int16_t>(8000 * std::sin(2 * M_PI * 660 * t));
    const int16_t samples[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
      // Writes the low byte first whatever the host's byte order: -2, or 0xfffe, becomes fe ff.
      pcm[i * 4 + c * 2] = static_cast<char>(samples[c] & 0xff);
      pcm[i * 4 + c * 2 + 1] = static_cast<char>((samples[c] >> 8) & 0xff);
    }
  }
  return pcm;
}

std::string MakePausePicture() {
  constexpr int kWidth = 640;
  constexpr int kHeight = 360;
  std::vector<uint8_t> rgb(kWidth * kHeight * 3);
  for (int row = 0; row < kHeight; ++row) {
    for (int col = 0; col < kWidth; ++col) {
      // Two light bars on a dark blue ground: the pause sign.
      const bool bar = row >= 110 && row < 250 &&
                       ((col >= 260 && col < 300) || (col >= 340 && col < 380));
      uint8_t* pixel = &rgb[(row * kWidth + col) * 3];
      pixel[0] = bar ? 230 : 20;
      pixel[1] = bar ? 230 : 30;
      pixel[2] = bar ? 230 : static_cast<uint8_t>(70 + row / 6);
    }
  }
  tjhandle encoder = tjInitCompress();
  if (!encoder)
    return std::string();
  // A null buffer lets TurboJPEG allocate the output, which is why tjFree must release it. The
  // pitch of 0 below means tightly packed rows.
  unsigned char* jpeg = nullptr;
  unsigned long jpeg_size = 0;
  const int failed =
      tjCompress2(encoder, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg,
                  &jpeg_size, TJSAMP_420, 85, TJFLAG_ACCURATEDCT);
  std::string picture;
  if (!failed)
    picture.assign(reinterpret_cast<const char*>(jpeg), jpeg_size);
  tjFree(jpeg);
  tjDestroy(encoder);
  return picture;
}

bool EnsureMediaFiles(const std::string& directory) {
  // An empty directory must give no slash, or the files would go to the file system root.
  const std::string prefix = directory.empty() ? "" : directory + "/";
  // Each result is kept in its own variable before the && below, so one failure does not keep the
  // other files from being made.
  const bool yuv = EnsureFile(prefix + kYuvFileName,
                              [] { return MakeYuvClip(kClipFrames); });
  const bool pcm = EnsureFile(prefix + kPcmFileName,
                              [] { return MakePcmSignal(kPcmChunks); });
  const bool picture = EnsureFile(prefix + kPictureFileName, MakePausePicture);
  return yuv && pcm && picture;
}

}  // namespace zvdemo
