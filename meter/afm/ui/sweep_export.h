#pragma once

// Saving what the AFM page shows: the last block as CSV, or the plot's picture as PNG. What is saved is
// taken when the user asks, so the file holds the sweep that was on the screen then, even when more
// sweeps arrive while the file dialog is open.

// Project
#include "afm/sweep_data.h"
#include "afm/sweep_settings.h"

// Qt
#include <QImage>
#include <QString>

namespace afm {

enum class SweepFile { Csv, Png };

struct SweepSnapshot {
    CSweepData data;
    CSweepSettings settings;
    QImage picture;
};

// Replaces `path` atomically with the snapshot in that format. Empty when saved; otherwise the message
// for the user, naming the file and the system's reason.
[[nodiscard]] QString SaveSweep(const SweepSnapshot& snapshot, SweepFile kind, const QString& path);

// The file dialog's filter and the suffix given to a name typed without one.
[[nodiscard]] QString SweepFileFilter(SweepFile kind);
[[nodiscard]] QString SweepFileSuffix(SweepFile kind);

}  // namespace afm
