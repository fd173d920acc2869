// The samples of one calibration run, kept for the fit: 2000 rows of
// magnetometer x, y, z and accelerometer x, y, z, column by column. A row
// outside the store is never written, so a run that keeps turning without
// completing its circle stops at 2000 samples.
#pragma once

#include <array>
#include <span>

#include "attitude/magcal/ellipsoid_fit.h"

namespace magcal {

class SampleStore {
public:
    static constexpr int kRows = kStoreRows;

    // Row `row` takes meas[0..5] (magnetometer, then accelerometer). False,
    // and nothing written, for a row outside 0..1999 or fewer than six values.
    bool Put(int row, std::span<const double> meas) {
        if (row < 0 || row >= kRows || meas.size() < kStoreCols) return false;
        for (int col = 0; col < kStoreCols; ++col) data_[static_cast<size_t>(row + kRows * col)] = meas[col];
        return true;
    }
    // Column col of row row; 0 outside the store.
    double At(int row, int col) const {
        if (row < 0 || row >= kRows || col < 0 || col >= kStoreCols) return 0.0;
        return data_[static_cast<size_t>(row + kRows * col)];
    }
    SampleView View() const { return SampleView(data_); }

private:
    std::array<double, kStoreRows * kStoreCols> data_{};
};

}  // namespace magcal
