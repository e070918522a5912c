// The parcels' steps of one stretch of a run: on OpenMP's threads where the
// parcels cannot touch each other, with the records and results one thread
// would give.
#include <omp.h>

#include <algorithm>

#include "TrajModel.h"

namespace {
// A parcel stepped on a worker thread: where it started, whether it got
// through, and what the run must know to accept it.
struct TriedStep {
    AirParcel::Motion before{};
    bool done = false;
    // Its first step's limits, when that step asked the layer thickness the
    // parcel before it leaves.
    bool thicknessAsked = false;
    double askedStep_s = 0, askedSpeed = 0;
    // The layer thickness it leaves in each field, when it located a point.
    bool locatedIn[2] = {false, false};
    double thickness_m[2] = {0, 0};
};
}  // namespace

void TrajModel::stepParcels(double from, double to, bool record, double recordTime)
{
    auto stepOne = [&](AirParcel& parcel) {
        parcel.step(*this, from, to);
        if (record) parcel.record(*this, recordTime);
    };
    const int threads = workerThreads();
    // Nested models hand parcels over mid-step into fields of their own.
    if (threads < 2 || parcels.size() < 2 || outer || !innerModels.empty()) {
        for (auto& parcel : parcels) stepOne(*parcel);
        return;
    }
    MetField* fields[2] = {fieldT0.get(), fieldT1.get()};
    MetField::Point start[2];
    for (int q = 0; q < 2; ++q) {
        fields[q]->preparePoints(threads);
        start[q] = fields[q]->here();
        fields[q]->stepsInParallel = true;
    }
    const long count = static_cast<long>(parcels.size());
    std::vector<TriedStep> tried(parcels.size());
#pragma omp parallel for schedule(dynamic, 4) num_threads(threads)
    for (long n = 0; n < count; ++n) {
        AirParcel& parcel = *parcels[static_cast<size_t>(n)];
        TriedStep& t = tried[static_cast<size_t>(n)];
        MetField::Point* point[2];
        for (int q = 0; q < 2; ++q) {
            point[q] = &fields[q]->here();
            *point[q] = start[q];
            point[q]->thicknessUnknown = true;
            point[q]->thicknessAsked = false;
        }
        t.before = parcel.motion();
        try {
            stepOne(parcel);
            t.done = true;
        } catch (...) {
            // A column not derived yet, a parcel leaving the grid or any
            // refusal: the run's thread steps it again, in its turn.
            parcel.resume(t.before);
        }
        t.thicknessAsked = point[0]->thicknessAsked;
        t.askedStep_s = point[0]->askedStep_s;
        t.askedSpeed = point[0]->askedSpeed;
        for (int q = 0; q < 2; ++q) {
            t.locatedIn[q] = !point[q]->thicknessUnknown;
            t.thickness_m[q] = point[q]->layerThickness_m;
        }
    }
    // In parcel order, as one thread steps them: each parcel's first step
    // sees the layer thickness the parcel before it left. One whose first
    // step that thickness would have shortened, or that did not get
    // through, is stepped again from where it started, and derives the
    // columns it needs in the order one thread would.
    double thickness_m[2] = {start[0].layerThickness_m, start[1].layerThickness_m};
    for (int q = 0; q < 2; ++q) {
        fields[q]->stepsInParallel = false;
        fields[q]->here() = start[q];
    }
    for (size_t n = 0; n < parcels.size(); ++n) {
        const TriedStep& t = tried[n];
        const bool shortened = t.thicknessAsked && thickness_m[0] * ctl / t.askedSpeed < t.askedStep_s;
        if (t.done && !shortened) {
            for (int q = 0; q < 2; ++q)
                if (t.locatedIn[q]) thickness_m[q] = t.thickness_m[q];
            ++stepsKept;
            continue;
        }
        ++stepsAgain;
        parcels[n]->resume(t.before);
        for (int q = 0; q < 2; ++q) fields[q]->here().layerThickness_m = thickness_m[q];
        stepOne(*parcels[n]);
        for (int q = 0; q < 2; ++q) thickness_m[q] = fields[q]->here().layerThickness_m;
    }
    for (int q = 0; q < 2; ++q) fields[q]->here().layerThickness_m = thickness_m[q];
}

int TrajModel::workerThreads() const { return workerThreads(readAheadPlanned); }

int TrajModel::workerThreads(bool readingAhead)
{
    // While the run reads ahead, its reading thread needs a processor of its
    // own where the workers would take them all: the reads are the run's
    // longest chain, and a worker waiting for work spins for a while before
    // it sleeps. Two processors stay two workers: one alone would lose more
    // than the reads gain.
    int threads = omp_get_max_threads();
    const int processors = omp_get_num_procs();
    if (readingAhead && processors > 2) threads = std::min(threads, processors - 1);
    return threads > 1 ? threads : 1;
}
