#include "analyse/svg.h"

#include <sys/stat.h>

#include <cmath>

#include "run/report.h"

OutputFile create_picture(const std::string& name, bool replace) {
    struct stat entry;
    if (!replace && lstat(name.c_str(), &entry) == 0)
        fatal("Bestand %s bestaat al (-f vervangt het)", name.c_str());
    return OutputFile(name, replace);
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
    for (double t = std::ceil(low / step - 1e-9) * step; t <= high + step * 1e-9; t += step) {
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    }
    return ticks;
}
