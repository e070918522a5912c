// The tiles of the data time a model loads next, read on a thread of their
// own while the parcels step through the two data times before it. The
// netCDF library reads on one thread at a time, so its reads are the run's
// longest chain; read ahead, they overlap the stepping, and when the model
// moves on, the new field takes the file with its tiles already in memory
// and the threads derive its columns at once.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "MetField.h"

class TrajModel;

class ReadAhead {
public:
    explicit ReadAhead(TrajModel* model);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Opens data time dataHour and reads the tiles of the given blocks, cut
    // as like's tiles are, on the reading thread; a file that fails to open
    // or a block that fails to read is left for the model's own load, which
    // reports it.
    void start(long long dataHour, std::vector<int> blocks, const MetField& like);
    // Waits for the reading to end and returns the field holding what was
    // read, for load to take.
    MetField* finish();
    // Stops reading after the block being read, and waits.
    void stop();
    // Stops, and lets go of the file and tiles read: they were read for a
    // grid and names the model no longer has.
    void discard();

    MetField field;  // its file and tiles only: its arrays are never sized

private:
    void read(long long dataHour, const std::vector<int>& blocks);

    std::thread reader_;
    std::atomic<bool> stopping_{false};
};
