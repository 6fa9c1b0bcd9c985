#pragma once

// The chip commands that read: each starts its exchange and says what came of it.

#include "cli/ui/event_loop/chip_job.h"

namespace metercli {

// read CHIP -o FILE
class CReadJob final : public CChipJob {
public:
    using CChipJob::CChipJob;

private:
    bool LoadImage() override;
    void StartExchange() override;
    void ReadDone() override;
};

// verify CHIP FILE
class CVerifyJob final : public CChipJob {
public:
    using CChipJob::CChipJob;

private:
    void StartExchange() override;
    void ReadDone() override;
};

// blank CHIP
class CBlankJob final : public CChipJob {
public:
    using CChipJob::CChipJob;

private:
    void StartExchange() override;
    void ReadDone() override;
};

}  // namespace metercli
