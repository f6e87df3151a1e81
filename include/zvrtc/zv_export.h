#ifndef ZVRTC_ZV_EXPORT_H_
#define ZVRTC_ZV_EXPORT_H_

// Marks the classes and functions that libZVRTCStreaming.so exports; the
// library is built with hidden visibility, so everything else stays private.
#define ZVRTC_API __attribute__((visibility("default")))

#endif  // ZVRTC_ZV_EXPORT_H_
