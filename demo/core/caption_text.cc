/*
 * Compares the sizes first, which also keeps std::equal inside expected, then folds both sides
 * byte by byte; bytes other than A to Z, UTF-8 sequences included, must match exactly.
 */
#include "demo/core/caption_text.h"

#include <algorithm>

namespace zvdemo {
namespace {

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool CaptionEquals(const std::string& caption, const std::string& expected) {
  return caption.size() == expected.size() &&
         std::equal(
             caption.begin(), caption.end(), expected.begin(),
             [](char a, char b) { return FoldAscii(a) == FoldAscii(b); });
}

}  // namespace zvdemo
