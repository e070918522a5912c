// The run of a trajectory model: releases, hourly steps, data-time changes
// and the delivery of every parcel's records.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ThrowError.h"
#include "TrajModel.h"

std::string TrajModel::header(int direction) const
{
    std::string h;
    h += "#AIRTRAK Air trajectory program developed by\n#\n";
    h += "#    the Kavla project: kinematic and isentropic air-parcel trajectories\n";
    h += "#    through gridded meteorology read from netCDF files,\n";
    h += "#    with nested domains and text or script output.\n#\n";
    h += "#Model:\n#\n";
    h += isentropic ? "#    Isentropic\n#\n" : "#    Kinematic\n#\n";
    h += "#Mode:\n#\n";
    h += direction < 0 ? "#    Backward\n#\n" : "#    Foreward\n#\n";
    h += "#Notes:\n#\n#    Isentropic condition may not be conserved near the surface.\n";
    h += "#\n#Year,Month,Day,Hour,Minute,Lat(deg),Long(deg),Height(m agl)"
         ",PBLH(m),U(m/s),V(m/s),W(m/s),T(K),P(Pa)\n#\n";
    return h;
}

void TrajModel::deliver(AirParcel& parcel, const std::string& headerText)
{
    if (hasCallback()) {
        deliverToScript(*this, parcel, headerText);
        return;
    }
    if (!output) throwError("No output file is open");
    // Records that did not reach the file (a full disk, a file-size limit)
    // are lost: the run fails, naming the file and the system's reason. The
    // flush after every parcel makes each delivery's failure show at once.
    if (std::fputs(headerText.c_str(), output) < 0 || std::fputs(parcel.recordText.c_str(), output) < 0 ||
        std::fflush(output) != 0) {
        const int error = errno;
        // A later run (the disk freed) starts from a clean stream.
        std::clearerr(output);
        const std::string reason = std::string(": ") + (error ? std::strerror(error) : "write error");
        throwError("Failed to write ", outputName.c_str(), reason.c_str());
    }
}

void TrajModel::run(int direction, int hours, int releases, int interval)
{
    if (releases < 1 || interval == 0 || hours < 1) throwError("Bad parameters for running model");
    if (!initialized) throwError("No start time: call time or julian before start");
    if (!hasCallback() && !output) throwError("No output file is open");
    if (outer) {
        outer->initialize(start, 0);
        if (!outer->global) throwError("Nested model si not global");
        // Every model a parcel may reach follows this model's vertical motion.
        for (TrajModel* m = outer; m; m = m->outer) {
            if (!m->initialized) throwError("An outer model has no start time: call time or julian on it");
            m->isentropic = isentropic;
        }
    }
    const int d = direction < 0 ? -1 : 1;
    const std::string headerText = header(d);
    const double offset_days = utcOffset / 24.0;
    // Data times lie on full hours; a start between them splits every hourly
    // step at the full hour, where the fields may change.
    const double startHours = start * 24.0;
    const bool startsOnHour = std::fabs(startHours - std::round(startHours)) < 1e-5 * 24.0;
    // Such a start is taken at its full hour exactly: the data times are
    // chosen for that hour, and a release a fraction of a second before it
    // would lie outside them.
    const double runStart = startsOnHour ? std::round(startHours) / 24.0 : start;

    // However the run ends, no thread is left reading ahead.
    struct ReadingAhead {
        TrajModel* model;
        ~ReadingAhead() { model->stopReadingAhead(); }
    } reading{this};
    for (int release = 1; release <= releases; ++release) {
        const double T = runStart + (release - 1) * (interval / 24.0);
        planReadAhead(T + d * (hours / 24.0), d);
        setTimeLevels(T, d);
        // The blocks the parcels start in, derived together rather than one
        // by one as each parcel reaches its block: their reads overlap the
        // derivation.
        const std::vector<int> starts = releaseBlocks();
        fieldT0->deriveBlocksAt(starts);
        fieldT1->deriveBlocksAt(starts);
        for (auto& parcel : parcels) {
            parcel->release(*this, T);
            parcel->record(*this, T + offset_days);
        }
        // The blocks the parcels start in are derived: the data time after
        // fieldT1's is read meanwhile.
        for (TrajModel* m = this; m; m = m->outer) m->readAhead(*m->fieldT1, d);
        for (int k = 0; k < hours; ++k) {
            const double from = T + d * (k / 24.0);
            const double to = T + d * ((k + 1) / 24.0);
            if (startsOnHour) {
                stepParcels(from, to, true, to + offset_days);
                advanceTimeLevel(to, d);
            } else {
                const double fullHour = (d > 0 ? std::ceil(from * 24.0) : std::floor(from * 24.0)) / 24.0;
                stepParcels(from, fullHour, false, 0);
                advanceTimeLevel(fullHour, d);
                stepParcels(fullHour, to, true, to + offset_days);
            }
        }
        // A script's callback may load fields of this model or any other.
        stopReadingAhead();
        for (auto& parcel : parcels) deliver(*parcel, headerText);
    }
}

std::vector<int> TrajModel::releaseBlocks() const
{
    std::vector<char> wanted(static_cast<size_t>(fieldT0->tiles.tileCount()), 0);
    for (const auto& parcel : parcels) {
        // As the release places the parcel.
        double longitude = parcel->initialLongitude;
        if (longitude < 0) longitude += 360.0;
        int j0, j1, i0, i1;
        double step, from0, from1;
        if (!latIndex(parcel->initialLatitude, j0, j1, step, from0, from1) ||
            !lonIndex(longitude, i0, i1, step, from0, from1))
            continue;
        for (int j : {j0, j1})
            for (int i : {i0, i1}) wanted[static_cast<size_t>(fieldT0->tiles.tileIndex(j, i))] = 1;
    }
    std::vector<int> indices;
    for (size_t b = 0; b < wanted.size(); ++b)
        if (wanted[b]) indices.push_back(static_cast<int>(b));
    return indices;
}
