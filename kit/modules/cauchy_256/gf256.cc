/*
 * Builds the lookup tables for field arithmetic and hands out one shared copy. BuildTables must
 * keep its order: products and quotients come from the logs and exps, and inverses from the
 * quotients. Gf256GetTables runs it on the first call and returns the same object afterwards.
 */
#include "modules/cauchy_256/gf256.h"

#include <cstring>

namespace webrtc {
namespace {

void BuildLogExpTables(Gf256Tables* t) {
  uint8_t x = 1;
  for (int i = 0; i < 255; ++i) {
    t->exp[i] = x;
    t->exp[i + 255] = x;
    t->log[x] = static_cast<uint16_t>(i);
    x = gf256_double(x);
  }
  // 1 * 1 is looked up at 255 + 255 = 510, so this entry must repeat exp[0] = 1.
  t->exp[510] = t->exp[0];
  for (int i = 511; i < kGf256ExpTableSize; ++i)
    t->exp[i] = 0;
  t->log[1] = 255;
  t->log[0] = kGf256LogOfZero;
}

void BuildMulDivTables(Gf256Tables* t) {
  t->mul = new uint8_t[2 * 256 * 256];
  t->div = t->mul + 256 * 256;
  // Row 0 and column 0 keep this zero, since the loops below start at 1.
  std::memset(t->mul, 0, 2 * 256 * 256);
  for (int y = 1; y < 256; ++y) {
    const int log_y = t->log[y];
    for (int x = 1; x < 256; ++x) {
      const int log_x = t->log[x];
      t->mul[(y << 8) + x] = t->exp[log_x + log_y];
      t->div[(y << 8) + x] = t->exp[log_x + 255 - log_y];
    }
  }
}

void BuildInverseTable(Gf256Tables* t) {
  t->inv[0] = 0;
  for (int x = 1; x < 256; ++x)
    t->inv[x] = t->div[(x << 8) + 1];
}

void BuildShiftedTable(Gf256Tables* t) {
  for (int e = 0; e < 256; ++e) {
    for (int r = 0; r < 8; ++r)
      t->shifted[e][r] = gf256_shifted(static_cast<uint8_t>(e), r);
  }
}

Gf256Tables* BuildTables() {
  Gf256Tables* t = new Gf256Tables();
  BuildLogExpTables(t);
  BuildMulDivTables(t);
  BuildInverseTable(t);
  BuildShiftedTable(t);
  return t;
}

}  // namespace

const Gf256Tables& Gf256GetTables() {
  // A function-local static is initialised exactly once even when several
  // threads arrive at the same time; the others wait for it.
  static const Gf256Tables* const tables = BuildTables();
  return *tables;
}

}  // namespace webrtc
