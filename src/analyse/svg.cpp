/*
 * Opens, frames and closes SVG pictures, and supplies the escaped text and round axis values that
 * go into them. A caller takes an OutputFile from create_picture, passes it to begin_picture,
 * draws its own elements, and then calls end_picture, which writes the closing tag but leaves
 * closing the file to the caller.
 */
#include "analyse/svg.h"

#include <sys/stat.h>

#include <cmath>

#include "base/report.h"

OutputFile create_picture(const std::string& name, bool replace) {
    struct stat entry;
    // lstat looks at the entry itself, so a symbolic link counts as existing even when its target
    // is gone.
    if (!replace && lstat(name.c_str(), &entry) == 0)
        fatal("Bestand %s bestaat al (-f vervangt het)", name.c_str());
    return OutputFile(name, replace);
}

void begin_picture(OutputFile& file, double width, double height, double title_x,
                   const std::string& title) {
    file.print(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
        "font-family=\"sans-serif\" font-size=\"12\">\n",
        width, height);
    file.print("<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    file.print("<text x=\"%.0f\" y=\"22\" font-size=\"15\">%s</text>\n", title_x,
               svg_text(title).c_str());
}

void end_picture(OutputFile& file) {
    file.print("</svg>\n");
}

std::string svg_text(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// A range that is empty, reversed or NaN gives the single tick low; count must be positive. Ticks
// stay within the range: 3..47 with count 5 gives rough 8.8, power 1 and step 10, hence 10, 20,
// 30, 40.
std::vector<double> nice_ticks(double low, double high, int count) {
    if (!(high > low)) return {low};
    const double rough = (high - low) / count;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        step = factor * power;
        if (step >= rough) break;
    }
    std::vector<double> ticks;
    // The ticks are summed step by step, as their printed digits have always
    // been; counting them with an integer would change the last digits.
    // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter)
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step) {
        // A sum that should be zero may be left as a tiny residue or -0; it becomes plain 0.0 so
        // that its label prints cleanly.
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    }
    return ticks;
}
