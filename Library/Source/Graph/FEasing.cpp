#include "Graph/FEasing.h"

#include <algorithm>
#include <cmath>

// The curve constants are single-precision values; 1.5, the base 2.2 and the arithmetic are double.
double easeOutCurve(double t) { return 1.239f - 1.5 * std::pow(2.2, (t + 0.11f) * static_cast<double>(-2.1f)); }

double easeInCurve(double t) { return 0.4f * std::pow(2.2, (t - 0.419f) * static_cast<double>(2.4f)) - 0.2f; }

double easingFraction(std::int32_t curve, double t) {
    switch (curve) {
        case k_easeOut:
            return std::clamp(easeOutCurve(t), 0.0, 1.0);
        case k_easeIn:
            return std::clamp(easeInCurve(t), 0.0, 1.0);
        default:
            return t;
    }
}

std::int32_t easeInt(std::int32_t from, std::int32_t to, std::int32_t elapsed, std::int32_t duration,
                     std::int32_t curve, std::int32_t fallback) {
    if (!isEasingCurve(curve)) return fallback;
    if (duration <= 0) return to;
    const std::int64_t span = std::int64_t{to} - from;
    if (curve == k_easeLinear) return static_cast<std::int32_t>(from + span * elapsed / duration);
    const double f = easingFraction(curve, static_cast<double>(elapsed) / duration);
    return static_cast<std::int32_t>(from + static_cast<double>(span) * f);
}

float easeFloat(float from, float to, std::int32_t elapsed, std::int32_t duration, std::int32_t curve, float fallback) {
    if (!isEasingCurve(curve)) return fallback;
    if (duration <= 0) return to;
    const double f = easingFraction(curve, static_cast<double>(elapsed) / duration);
    return static_cast<float>(from + (static_cast<double>(to) - from) * f);
}
