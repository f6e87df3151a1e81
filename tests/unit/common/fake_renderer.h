/*
 * Stands in for a real renderer where a test needs an object to hand over and wants to see when it
 * is destroyed. The destructor writes to a journal owned by the test, so other events noted there
 * show the order of release.
 */
#ifndef TESTS_UNIT_COMMON_FAKE_RENDERER_H_
#define TESTS_UNIT_COMMON_FAKE_RENDERER_H_

#include <string>
#include <vector>

#include "src/common/render_interface.h"

namespace zelvo {

// A renderer that draws nothing and, given a journal, notes when it is freed.
class FakeRenderer : public RenderInterface {
 public:
  explicit FakeRenderer(std::vector<std::string>* journal = nullptr)
      : journal_(journal) {}
  ~FakeRenderer() override {
    if (journal_)
      journal_->push_back("renderer freed");
  }
  // Accepts every frame but leaves the output parameters unwritten, so a caller cannot take sizes
  // from them.
  bool AdaptFrame(const std::string& id,
                  int width,
                  int height,
                  int64_t time_us,
                  int* adapted_width,
                  int* adapted_height,
                  int* crop_width,
                  int* crop_height,
                  int* crop_x,
                  int* crop_y) override {
    return true;
  }
  void OnVideoFrame(const std::string& id,
                    const webrtc::VideoFrame& frame) override {}

 private:
  // Not owned and may be null; it must outlive the renderer, whose destructor still appends to it.
  std::vector<std::string>* const journal_;
};

}  // namespace zelvo

#endif  // TESTS_UNIT_COMMON_FAKE_RENDERER_H_
