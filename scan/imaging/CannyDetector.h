#pragma once

// Canny edge detector on one 8-bit image with packed rows: Gaussian of sigma
// 10 (51 taps, separable), central-difference gradients, non-maximum
// suppression by interpolation, hysteresis thresholds from the histogram of
// candidate magnitudes. Smoothed values are scaled by 90 so that every
// magnitude fits 16 bits.

// Fills edgeMap (rows x cols bytes) with 0 for edge pixels and 255 elsewhere.
// Images under 2 rows or columns get a map without edges. False, with a line
// on standard error, when a working buffer cannot be allocated.
bool canny_edges(const unsigned char* image, int rows, int cols,
                 float lowFraction, float highFraction, unsigned char* edgeMap);

// 128 marks a candidate, 255 a pixel that is no local maximum; the outer rows
// and columns and the second-to-last ones stay 0.
void non_max_supp(short* magnitude, short* gx, short* gy, int rows, int cols,
                  unsigned char* result);

void apply_hysteresis(short* magnitude, unsigned char* candidates, int rows, int cols,
                      float lowFraction, float highFraction, unsigned char* edgeMap);

// Traces one chain of candidates above lowThreshold from an edge pixel,
// without recursion.
void follow_edges(unsigned char* edgePixel, short* magnitudePixel, short lowThreshold,
                  int cols);
