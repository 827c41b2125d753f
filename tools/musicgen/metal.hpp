#pragma once
// Inharmonic square cluster used for the metallic part of hats and crash.

#include <array>

#include "oscillators.hpp"

namespace musicgen {

class MetalCluster {
public:
    explicit MetalCluster(double scale) : scale_(scale) {}

    double next() {
        static constexpr std::array<double, 6> kHz = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
        double sum = 0.0;
        for (std::size_t i = 0; i < kHz.size(); ++i) sum += oscs_[i].next(kHz[i] * scale_);
        return sum / static_cast<double>(kHz.size());
    }

private:
    double scale_;
    std::array<Square, 6> oscs_{Square(0.0), Square(0.31), Square(0.57), Square(0.13), Square(0.72), Square(0.44)};
};

} // namespace musicgen
