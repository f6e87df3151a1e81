#ifndef DEMO_CORE_CAPTION_TEXT_H_
#define DEMO_CORE_CAPTION_TEXT_H_

#include <string>

namespace zvdemo {

// Toggle buttons decide by their caption: equal to the first caption, ASCII
// letters compared without case, means the first state.
bool CaptionEquals(const std::string& caption, const std::string& expected);

}  // namespace zvdemo

#endif  // DEMO_CORE_CAPTION_TEXT_H_
