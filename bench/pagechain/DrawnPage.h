#pragma once

#include <QImage>

// The benchmarks' page: 300-dpi A4 colour scan (2480 x 3508) with a dark
// scanner border, noisy paper, text-like bars turned by two degrees and a
// photo block. Drawn the same way on every call.
QImage drawnA4Page();
