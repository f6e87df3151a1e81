/*
 * Defines the special members of VideoSinkWants out of line, all defaulted, so copying is
 * memberwise.
 */
#include "api/video/video_source_interface.h"

namespace rtc {

VideoSinkWants::VideoSinkWants() = default;
VideoSinkWants::VideoSinkWants(const VideoSinkWants&) = default;
VideoSinkWants& VideoSinkWants::operator=(const VideoSinkWants&) = default;
VideoSinkWants::~VideoSinkWants() = default;

}  // namespace rtc
