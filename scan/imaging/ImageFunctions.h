#pragma once

namespace ImageFunctions {

// A page is text when between 40 % and 100 % of its sampled rows (every 10th)
// are bright: more than 85 % of the width in adjacent pairs of values 221..255.
bool IsTextImage(unsigned char* data, int width, int height);

} // namespace ImageFunctions
