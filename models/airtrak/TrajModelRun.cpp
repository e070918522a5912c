// The run of a trajectory model: releases, hourly steps, data-time changes
// and the delivery of every parcel's records.
#include <cmath>
#include <cstdio>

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
    std::fputs(headerText.c_str(), output);
    std::fputs(parcel.recordText.c_str(), output);
    std::fflush(output);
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

    for (int release = 1; release <= releases; ++release) {
        const double T = runStart + (release - 1) * (interval / 24.0);
        setTimeLevels(T, d);
        for (auto& parcel : parcels) {
            parcel->release(*this, T);
            parcel->record(*this, T + offset_days);
        }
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
        for (auto& parcel : parcels) deliver(*parcel, headerText);
    }
}
