// The colours of the analyser's pictures.
#pragma once

#include <string>

// The colour of category `category` (from 0): ten that tell apart well, then
// hues a golden angle apart.
std::string category_colour(long category);

// The colour of series `series` (from 0) of a curve picture with several
// captures, and of panel `panel` (0 the total, 1 the largest error) of one
// with a single capture.
std::string series_colour(std::size_t series);
std::string panel_colour(int panel);
