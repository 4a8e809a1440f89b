// Corner distances of a variable surface offset: the four distances, given in
// the order the two boundary wires fix, placed into the kernel's corner slots
// by the indices of the corner mapping, each with its sign.
#pragma once

// indices[k - 1] is the corner slot of distance k. Slot indices[k - 1]
// receives distances[k - 1], negated when the face's orientation flag differs
// from invert[k - 1] (true counting as 1). Every slot starts at 0. Returns
// false, and writes nothing but the zeros, unless the indices are 0 to 3 each
// exactly once: any other index would place a distance outside the four
// corners or leave a corner without its distance.
bool BLXSurfaceOffset2PlaceCornerDistances(const int indices[4], const double distances[4], const bool invert[4],
                                           unsigned char orientation, double corners[4]);
