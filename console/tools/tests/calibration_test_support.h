#pragma once
// Doubles for the calibration data transfer: those of the block transfer and
// a view that records the progress it is shown.
#include <vector>

#include "calibration/CalibrationTransfer.h"
#include "transfer_test_support.h"

namespace transfertest {

class FakeView : public CTransferView {
public:
    void SetProgress(int percent) override { progress.push_back(percent); }
    void EnableTransferStarts(bool enable) override { startsEnabled = enable; }
    int Last() const { return progress.empty() ? -1 : progress.back(); }
    std::vector<int> progress;
    bool startsEnabled = true;
};

}  // namespace transfertest
