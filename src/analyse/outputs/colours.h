// The colours of the analyser's pictures: told apart by colour-blind readers
// (Paul Tol's muted scheme, its two light colours left out and its teal
// darkened) and legible on white, every one at least 3:1 against it.
#pragma once

#include <cstddef>
#include <string>

// The colour of category `category` (from 0): the seven of the scheme, then
// hues a golden angle apart, darkened as far as 3:1 against white asks.
std::string category_colour(long category);

// The colour of words without a category: a neutral grey.
std::string neutral_colour();

// The colour of series `series` (from 0) of a curve picture with several
// captures (those of the categories), and of panel `panel` (0 the total, 1
// the largest error) of one with a single capture.
std::string series_colour(std::size_t series);
std::string panel_colour(int panel);

// The contrast ratio of a colour "#rrggbb" against white, by the relative
// luminance of sRGB: 1.05 / (L + 0.05).
double contrast_against_white(const std::string& colour);
