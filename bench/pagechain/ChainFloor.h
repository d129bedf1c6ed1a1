#pragma once

#include <QByteArray>

// The work every run of a page's chain cannot avoid, in memory: one decode of
// the stored page (JPEG bytes), the full-size encode at quality 100 and the
// 300-pixel-wide preview encode at 70. Returns the encoded bytes, so the
// work is not optimised away.
int chainFloor(const QByteArray &storedJpeg);
