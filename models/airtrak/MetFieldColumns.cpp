// Data times and columns of a MetField: which file holds a data time, and
// the derived quantities of each column read.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <omp.h>

#include "ElapsedTimer.h"
#include "Intero.h"
#include "MetField.h"
#include "SerialDay.h"
#include "ThrowError.h"
#include "TrajModel.h"

namespace {
// w = T * omega * (-Rd / g) / p with Rd = 286.04 J kg-1 K-1 and g = 9.8 m s-2.
constexpr double kOmegaToW = -29.187755102040818;
constexpr double kReferencePressure_Pa = 100000.0;
constexpr double kPoissonExponent = 0.286;
constexpr float kDefaultBoundaryLayer_m = 250.0f;
constexpr double kBoundaryLayerThetaExcess_K = 2.0;

double thetaOf(double temperature_K, double pressure_Pa)
{
    return temperature_K * std::pow(kReferencePressure_Pa / pressure_Pa, kPoissonExponent);
}
}  // namespace

int fieldLevelCount(const TrajModel& model)
{
    return model.levelKind == 1 ? model.B.total : model.pressure.total + 1;
}

void MetField::ensureArrays()
{
    const int L = fieldLevelCount(*model);
    const int nLat = model->latCount, nLon = model->lonCount;
    if (L == sizedLevels && nLat == sizedRows && nLon == sizedColumns && model->isentropic == sizedIsentropic &&
        model->levelKind == sizedLevelKind && !U.empty())
        return;
    // The quantities a parcel step interpolates between two levels share
    // one block; heights, searched through the levels, keep their own.
    ColumnGrid* shared[] = {&U, &V, &W, &temperatureGrid, &theta, &pressureGrid};
    constexpr int kShared = 6;
    levelBlock_.reset(new float[static_cast<size_t>(kShared) * L * nLat * nLon]);
    for (int q = 0; q < kShared; ++q) shared[q]->share(levelBlock_.get(), kShared, q, L, nLat, nLon);
    height.resize(L, nLat, nLon);
    boundaryLayer.resize(1, nLat, nLon);
    columnLoad_.assign(static_cast<size_t>(nLat) * nLon, 0u);
    if (model->isentropic) W.release();
    sizedLevels = L;
    sizedRows = nLat;
    sizedColumns = nLon;
    sizedIsentropic = model->isentropic;
    sizedLevelKind = model->levelKind;
    // What was read belongs to the old shape: force the next load to read again.
    close();
}

void MetField::openDataHour(long long wantedHour)
{
    const long long serial = wantedHour >= 0 ? wantedHour / 24 : -((-wantedHour + 23) / 24);
    const int hourOfDay = static_cast<int>(wantedHour - serial * 24);
    int y, m, d;
    serialDayToDate(serial, y, m, d);
    open(model->dataFilePath(y, m, d, hourOfDay));
    year = y;
    month = m;
    day = d;
    hour = hourOfDay;
    dataHour = wantedHour;
    dataTime_days = static_cast<double>(wantedHour) / 24.0;
}

void MetField::load(long long wantedHour, MetField* ahead)
{
    ensureArrays();
    if (fileId != 0 && dataHour == wantedHour) return;
    if (ahead && ahead->isOpen() && ahead->dataHour == wantedHour && readByTiles)
        takeFile(*ahead);
    else
        openDataHour(wantedHour);
    checkAxes();
    // Every column and block of the new data time is still to be read.
    blockDerived_.assign(static_cast<size_t>(tiles.tileCount()), 0);
    if (++loadNumber_ == 0) {
        std::fill(columnLoad_.begin(), columnLoad_.end(), 0u);
        loadNumber_ = 1;
    }
    // theta = T (p0 / p)^kappa: the factor of each pressure level once per file.
    levelThetaFactor_.clear();
    if (model->levelKind == 0)
        for (int i = 0; i < model->pressure.total; ++i)
            levelThetaFactor_.push_back(std::pow(kReferencePressure_Pa / model->pressure[i], kPoissonExponent));
}

float* MetField::readLevelColumns(int row, int column, int levels, ColumnInputs& in)
{
    const TrajModel& m = *model;
    const size_t L = static_cast<size_t>(levels);
    // The same room, laid out as a block's derivation lays it out: u, v, T,
    // z, omega; omega stays zero for an isentropic run, which never reads it.
    scratch_.levels.assign(5 * L, 0.0f);
    float* const room = scratch_.levels.data();
    const float** into[5] = {&in.u, &in.v, &in.t, &in.z, &in.omega};
    for (size_t q = 0; q < 5; ++q) *into[q] = room + q * L;
    const int slots[4] = {kUWND, kVWND, kTEMP, kHGTS};
    for (size_t q = 0; q < 4; ++q) readColumn(m.fieldName(slots[q]), row, column, room + q * L, levels);
    return room + 4 * L;
}

MetField::ColumnLevels MetField::columnLevels(int row, int column)
{
    return {U.column(row, column),
            V.column(row, column),
            model->isentropic ? ColumnGrid::Levels{nullptr, 0} : W.column(row, column),
            temperatureGrid.column(row, column),
            height.column(row, column),
            theta.column(row, column),
            pressureGrid.column(row, column)};
}

void MetField::ColumnLevels::set(int level, float uu, float vv, float tt, float th, float zz, float ww, float pp) const
{
    v[level] = vv;
    t[level] = tt;
    theta[level] = th;
    z[level] = zz;
    if (w.first) w[level] = ww;
    p[level] = pp;
    u[level] = uu;
}

void MetField::ensureColumn(int row, int column)
{
    if (columnLoad_[static_cast<size_t>(row) * model->lonCount + column] == loadNumber_) return;
    // Derivation reads the file and fills the shared tiles: on the run's
    // thread alone, which steps the parcel again.
    if (stepsInParallel) throw NotDerived{};
    const int block = tiles.tileIndex(row, column);
    if (readByTiles && static_cast<size_t>(block) < blockDerived_.size() && !blockDerived_[static_cast<size_t>(block)]) {
        try {
            deriveBlocksAt({block});
        } catch (const char*) {
            // A read that fails is left to the column's own derivation
            // below, which refuses it with the message its reads give.
        }
        if (columnLoad_[static_cast<size_t>(row) * model->lonCount + column] == loadNumber_) return;
    }
    deriveColumn(row, column);
}

void MetField::deriveColumn(int row, int column)
{
    unsigned& loaded = columnLoad_[static_cast<size_t>(row) * model->lonCount + column];
    // A column that fails half-read stays unloaded.
    if (model->levelKind == 1)
        loadHybridColumn(row, column);
    else
        loadPressureColumn(row, column);
    computeBoundaryLayer(row, column);
    loaded = loadNumber_;
    ++columnsLoaded;
    if (columnLog) columnLog->push_back({dataHour, row, column});
}

const float* MetField::blockTile(int slot, int row, int column, int count)
{
    const char* name = model->fieldName(slot);
    const int index = fileVariable(name);
    const FileVariable& v = fileVariables_[static_cast<size_t>(index)];
    checkColumnRead(v, name, count);
    return tileAt(index, row, column);
}

MetField::BlockInputs MetField::blockInputs(int index)
{
    TrajModel& m = *model;
    BlockInputs b;
    b.shape = tiles.shapeOfTile(index);
    b.pressureLevels = m.levelKind != 1;
    b.levels = b.pressureLevels ? m.pressure.total : fieldLevelCount(m);
    const bool vertical = !m.isentropic;
    b.surfaceHeight = b.pressureLevels && hasVariable(m.fieldName(kSHGT));
    b.surfaceOmega = b.pressureLevels && vertical && hasVariable(m.fieldName(kW10M));
    b.givenBoundaryLayer = hasVariable(m.fieldName(kPBLH));
    const size_t surfaceCount = (b.pressureLevels ? 4 : 1) + b.surfaceHeight + b.surfaceOmega + b.givenBoundaryLayer;
    b.bytes = (static_cast<size_t>(vertical ? 5 : 4) * b.levels + surfaceCount) * b.shape.rows * b.shape.columns *
              sizeof(float);
    return b;
}

void MetField::readBlock(BlockInputs& b)
{
    const TrajModel& m = *model;
    const int row = b.shape.firstRow, column = b.shape.firstColumn, n = b.levels;
    const int levelSlots[5] = {kUWND, kVWND, kTEMP, kHGTS, kWWND};
    for (int q = 0; q < (m.isentropic ? 4 : 5); ++q) b.levelTile[q] = blockTile(levelSlots[q], row, column, n);
    b.pressureTile = blockTile(kPRSS, row, column, 1);
    if (b.pressureLevels) {
        b.windTile[0] = blockTile(kU10M, row, column, 1);
        b.windTile[1] = blockTile(kV10M, row, column, 1);
        b.temperatureTile = blockTile(kT02M, row, column, 1);
    }
    if (b.surfaceHeight) b.surfaceHeightTile = blockTile(kSHGT, row, column, 1);
    if (b.surfaceOmega) b.surfaceOmegaTile = blockTile(kW10M, row, column, 1);
    if (b.givenBoundaryLayer) b.boundaryLayerTile = blockTile(kPBLH, row, column, 1);
}

void MetField::takeFile(MetField& ahead)
{
    closeFile();
    std::swap(fileId, ahead.fileId);
    std::swap(filePath, ahead.filePath);
    std::swap(fileVariables_, ahead.fileVariables_);
    std::swap(slotVariable_, ahead.slotVariable_);
    tiles.swapTiles(ahead.tiles);
    year = ahead.year;
    month = ahead.month;
    day = ahead.day;
    hour = ahead.hour;
    dataHour = ahead.dataHour;
    dataTime_days = ahead.dataTime_days;
    ahead.closeFile();  // holds nothing now: only forgets the data time
}

bool MetField::readBlockAhead(int index)
{
    BlockInputs b = blockInputs(index);
    if (tiles.tileBytes() + 3 * b.bytes > tiles.capBytes) return false;
    try {
        readBlock(b);
    } catch (const char*) {
        // Left for the field that takes the file: its own read of the
        // block refuses it with the message the read gives.
        tiles.dropBlock(b.shape.firstRow, b.shape.firstColumn);
        return false;
    }
    return true;
}

std::vector<int> MetField::derivedBlocks() const
{
    std::vector<int> indices;
    for (size_t b = 0; b < blockDerived_.size(); ++b)
        if (blockDerived_[b]) indices.push_back(static_cast<int>(b));
    return indices;
}

void MetField::deriveBlocksOf(const MetField& other)
{
    // Parcels move little within a data time's span: the blocks the other
    // data time needed are, most of them, the ones this one will. Deriving
    // them all at once gives the threads a large share of work each,
    // rather than one block at a time as the parcels reach them.
    if (other.blockDerived_.size() == blockDerived_.size()) deriveBlocksAt(other.derivedBlocks());
}

void MetField::deriveBlocksAt(const std::vector<int>& indices)
{
    if (!readByTiles) return;
    ElapsedTimer timer(blockSeconds);
    deriveBlocks(indices);
}

void MetField::deriveBlocks(const std::vector<int>& indices)
{
    // A block's tiles are read whole for it: every column of the block is
    // derived now, while its tiles are fresh in the cache, rather than each
    // one from memory long gone cold when a parcel first comes near. Each
    // column's arithmetic is its own, the same as when it is derived alone,
    // so the order changes nothing. A column that cannot be derived is left
    // as it is, as though no parcel had come near; so is every column of a
    // block whose reads fail, for the column's own reads to refuse.
    std::vector<BlockInputs> blocks;
    for (int index : indices) {
        if (blockDerived_[static_cast<size_t>(index)]) continue;
        blockDerived_[static_cast<size_t>(index)] = 1;  // once per data time, whatever it meets
        BlockInputs next = blockInputs(index);
        // Past the cap some tiles would be dropped while still in use: such
        // a block is left column by column.
        if (next.bytes <= tiles.capBytes) blocks.push_back(next);
    }
    if (blocks.empty()) return;

    // One thread reads the blocks' tiles, one block after the other (the
    // netCDF library is not to be called from two threads at once), and
    // hands each block's columns out as tasks in runs of 64 once its tiles
    // are in; it reads the next block's tiles while the other threads derive
    // them, then lets the block's tiles go, so their memory, still warm,
    // takes the block after. Each column writes only its own place in the
    // arrays. Which columns were derived is noted per place and logged
    // afterwards, in order.
    std::vector<size_t> firstPlace(blocks.size() + 1, 0);
    for (size_t k = 0; k < blocks.size(); ++k)
        firstPlace[k + 1] = firstPlace[k] + static_cast<size_t>(blocks[k].shape.rows) * blocks[k].shape.columns;
    blockDerivedNow_.assign(firstPlace.back(), 0);
    std::vector<char> read(blocks.size(), 0);
    auto readAt = [&](size_t k) {
        try {
            readBlock(blocks[k]);
            read[k] = 1;
        } catch (const char*) {
            tiles.dropBlock(blocks[k].shape.firstRow, blocks[k].shape.firstColumn);
        }
    };
    constexpr long kRun = 64;  // columns a task derives
    const int threads = model->workerThreads();
    std::vector<DeriveScratch> scratch(static_cast<size_t>(threads));
    std::vector<long> derived(scratch.size(), 0);
#pragma omp parallel num_threads(threads)
#pragma omp single
    {
        readAt(0);
        size_t firstHeld = 0;  // blocks [firstHeld, k] hold their tiles
        for (size_t k = 0; k < blocks.size(); ++k) {
            const BlockInputs* block = &blocks[k];
            char* const derivedNow = blockDerivedNow_.data() + firstPlace[k];
            const long plane = static_cast<long>(firstPlace[k + 1] - firstPlace[k]);
            if (read[k])
                for (long from = 0; from < plane; from += kRun) {
                    const long to = std::min(from + kRun, plane);
#pragma omp task firstprivate(block, derivedNow, from, to)
                    {
                        const size_t thread = static_cast<size_t>(omp_get_thread_num());
                        derived[thread] += deriveBlockColumns(*block, from, to, derivedNow, scratch[thread]);
                    }
                }
            // The next block's tiles are read while the blocks held are
            // derived only where the cap holds them all: room for a tile
            // is made by dropping the least recently used, theirs among them.
            size_t held = 0;
            for (size_t h = firstHeld; h <= k; ++h) held += blocks[h].bytes;
            const bool overlap = k + 1 < blocks.size() && held + blocks[k + 1].bytes <= tiles.capBytes;
            if (overlap) {
                const long before = tiles.tilesRead;
                readAt(k + 1);
                // Tiles read ahead were all there: nothing was read, nothing
                // made room, and the threads go on without a pause.
                if (read[k + 1] && tiles.tilesRead == before) continue;
            }
#pragma omp taskwait
            for (; firstHeld <= k; ++firstHeld)
                tiles.dropBlock(blocks[firstHeld].shape.firstRow, blocks[firstHeld].shape.firstColumn);
            if (!overlap && k + 1 < blocks.size()) readAt(k + 1);
        }
    }
    for (long d : derived) columnsLoaded += d;
    if (columnLog)
        for (size_t k = 0; k < blocks.size(); ++k) {
            const TileShape& s = blocks[k].shape;
            for (size_t at = 0; at < firstPlace[k + 1] - firstPlace[k]; ++at)
                if (blockDerivedNow_[firstPlace[k] + at])
                    columnLog->push_back({dataHour, s.firstRow + static_cast<int>(at / s.columns),
                                          s.firstColumn + static_cast<int>(at % s.columns)});
        }
}

long MetField::deriveBlockColumns(const BlockInputs& b, long from, long to, char* derivedNow, DeriveScratch& scratch)
{
    const TrajModel& m = *model;
    const TileShape& s = b.shape;
    const int n = b.levels;
    const size_t plane = static_cast<size_t>(s.rows) * s.columns;
    if (scratch.levels.size() < static_cast<size_t>(5) * n) scratch.levels.resize(static_cast<size_t>(5) * n);
    long derived = 0;
    for (long at = from; at < to; ++at) {
        const int r = s.firstRow + static_cast<int>(at / s.columns);
        const int c = s.firstColumn + static_cast<int>(at % s.columns);
        unsigned& loaded = columnLoad_[static_cast<size_t>(r) * m.lonCount + c];
        if (loaded == loadNumber_) continue;
        ColumnInputs in;
        const float** levels[5] = {&in.u, &in.v, &in.t, &in.z, &in.omega};
        for (int q = 0; q < 5; ++q) {
            if (!b.levelTile[q]) continue;
            float* column = scratch.levels.data() + static_cast<size_t>(q) * n;
            const float* first = b.levelTile[q] + at;
            if (m.levelsTopDown)
                for (int k = 0; k < n; ++k) column[n - 1 - k] = first[static_cast<size_t>(k) * plane];
            else
                for (int k = 0; k < n; ++k) column[k] = first[static_cast<size_t>(k) * plane];
            *levels[q] = column;
        }
        in.surfacePressure = b.pressureTile[at];
        if (b.pressureLevels) {
            in.u10 = b.windTile[0][at];
            in.v10 = b.windTile[1][at];
            in.t2 = b.temperatureTile[at];
        }
        in.surfaceHeight = b.surfaceHeightTile ? b.surfaceHeightTile + at : nullptr;
        in.surfaceOmega = b.surfaceOmegaTile ? b.surfaceOmegaTile + at : nullptr;
        if (!blockColumnUsable(b, static_cast<size_t>(at))) continue;  // refused if a parcel needs it
        try {
            if (b.pressureLevels)
                derivePressureColumn(r, c, in, scratch);
            else
                deriveHybridColumn(r, c, in, scratch);
            deriveBoundaryLayer(r, c, b.boundaryLayerTile ? b.boundaryLayerTile + at : nullptr);
        } catch (const char*) {
            continue;  // left underived: refused if a parcel needs it
        }
        loaded = loadNumber_;
        derivedNow[at] = 1;
        ++derived;
    }
    return derived;
}

void MetField::loadHybridColumn(int row, int column)
{
    TrajModel& m = *model;
    const int L = fieldLevelCount(m);
    ColumnInputs in;
    readColumn(m.fieldName(kPRSS), row, column, &in.surfacePressure, 1);
    float* const omega = readLevelColumns(row, column, L, in);
    if (!m.isentropic) readColumn(m.fieldName(kWWND), row, column, omega, L);
    deriveHybridColumn(row, column, in, scratch_);
}

void MetField::deriveHybridColumn(int row, int column, const ColumnInputs& in, DeriveScratch& scratch)
{
    const TrajModel& m = *model;
    const int L = fieldLevelCount(m);
    // The levels' pressures are the column's own (Pa), kept in the caller's
    // scratch so that columns may be derived side by side.
    scratch.pressure.resize(static_cast<size_t>(m.A.total));
    double* const pressure = scratch.pressure.data();
    for (int i = 0; i < m.A.total; ++i) {
        pressure[i] = m.B[i] * in.surfacePressure + m.A[i];
        if (!(pressure[i] > 0)) throwError("Non-positive pressure at a hybrid level for ", m.fieldName(kPRSS));
    }
    const ColumnLevels c = columnLevels(row, column);
    for (int k = 0; k < L; ++k)
        c.set(k, in.u[k], in.v[k], in.t[k], static_cast<float>(thetaOf(in.t[k], pressure[k])), in.z[k],
              c.w.first ? static_cast<float>(in.t[k] * in.omega[k] * kOmegaToW / pressure[k]) : 0.0f,
              static_cast<float>(pressure[k]));
}

void MetField::loadPressureColumn(int row, int column)
{
    TrajModel& m = *model;
    const int n = m.pressure.total;  // pressure levels; level 0 of the field is the surface
    ColumnInputs in;
    readColumn(m.fieldName(kU10M), row, column, &in.u10, 1);
    readColumn(m.fieldName(kV10M), row, column, &in.v10, 1);
    readColumn(m.fieldName(kT02M), row, column, &in.t2, 1);
    readColumn(m.fieldName(kPRSS), row, column, &in.surfacePressure, 1);
    if (!(in.surfacePressure > 0)) throwError("Non-positive surface pressure in ", m.fieldName(kPRSS));
    float* const omega = readLevelColumns(row, column, n, in);
    float surfaceHeight_m = 0, surfaceOmega = 0;
    if (hasVariable(m.fieldName(kSHGT))) {
        readColumn(m.fieldName(kSHGT), row, column, &surfaceHeight_m, 1);
        in.surfaceHeight = &surfaceHeight_m;
    }
    if (!m.isentropic) {
        readColumn(m.fieldName(kWWND), row, column, omega, n);
        if (hasVariable(m.fieldName(kW10M))) {
            readColumn(m.fieldName(kW10M), row, column, &surfaceOmega, 1);
            in.surfaceOmega = &surfaceOmega;
        }
    }
    derivePressureColumn(row, column, in, scratch_);
}

void MetField::derivePressureColumn(int row, int column, const ColumnInputs& in, DeriveScratch& scratch)
{
    const TrajModel& m = *model;
    const int n = m.pressure.total;  // pressure levels; level 0 of the field is the surface
    const float us = in.u10, vs = in.v10, Ts = in.t2, ps = in.surfacePressure;
    if (!(ps > 0)) throwError("Non-positive surface pressure in ", m.fieldName(kPRSS));
    const float *u = in.u, *v = in.v, *t = in.t, *z = in.z;

    // The two pressure levels around the surface pressure.
    const double* logp = &m.logPressure[0];
    const double x = std::min(std::log(static_cast<double>(ps)), static_cast<double>(static_cast<float>(logp[0])));
    int k = 0;
    const bool rising = logp[n - 1] > logp[0];
    if (rising) {
        if (x > logp[n - 1])
            k = n - 2;
        else if (x < logp[0])
            k = 0;
        else
            for (int i = 0; i < n; ++i)
                if (logp[i] <= x) k = i;
    } else {
        if (x < logp[n - 1])
            k = n - 2;
        else if (x > logp[0])
            k = 0;
        else
            for (int i = 0; i < n; ++i)
                if (logp[i] >= x) k = i;
    }
    k = std::min(k, n - 2);

    double surfaceHeight_m;
    if (in.surfaceHeight)
        surfaceHeight_m = *in.surfaceHeight;
    else
        surfaceHeight_m = intero1D(logp[k], logp[k + 1], x, z[k], z[k + 1]);
    double surfaceW = 0;
    float* w = nullptr;
    if (!m.isentropic) {
        if (scratch.w.size() < static_cast<size_t>(n)) scratch.w.resize(static_cast<size_t>(n));
        w = scratch.w.data();
        for (int i = 0; i < n; ++i) w[i] = static_cast<float>(t[i] * in.omega[i] * kOmegaToW / m.pressure[i]);
        if (in.surfaceOmega) {
            const float omegaSurface = *in.surfaceOmega;
            surfaceW = omegaSurface * kOmegaToW * Ts / ps;
        } else {
            surfaceW = intero1D(logp[k], logp[k + 1], x, w[k], w[k + 1]);
        }
    }
    const float surfaceTheta = static_cast<float>(thetaOf(Ts, ps));
    const ColumnLevels c = columnLevels(row, column);
    const float surfaceHeightF = static_cast<float>(surfaceHeight_m), surfaceWF = static_cast<float>(surfaceW);
    c.set(0, us, vs, Ts, surfaceTheta, surfaceHeightF, surfaceWF, ps);
    for (int i = 0; i < n; ++i) {
        // A level under the ground, or less than 1 m above it, carries the surface values.
        if (surfaceHeight_m + 1.0 > z[i])
            c.set(i + 1, us, vs, Ts, surfaceTheta, surfaceHeightF, surfaceWF, ps);
        else
            c.set(i + 1, u[i], v[i], t[i], static_cast<float>(t[i] * levelThetaFactor_[static_cast<size_t>(i)]), z[i],
                  w ? w[i] : 0.0f, static_cast<float>(m.pressure[i]));
    }
}

void MetField::computeBoundaryLayer(int row, int column)
{
    TrajModel& m = *model;
    float given = 0;
    const bool present = hasVariable(m.fieldName(kPBLH));
    if (present) readColumn(m.fieldName(kPBLH), row, column, &given, 1);
    deriveBoundaryLayer(row, column, present ? &given : nullptr);
}

void MetField::deriveBoundaryLayer(int row, int column, const float* given)
{
    if (given) {
        boundaryLayer.at(0, row, column) = *given;
        return;
    }
    const int L = fieldLevelCount(*model);
    const ColumnGrid::Levels thetaC = theta.column(row, column);
    const ColumnGrid::Levels Zc = height.column(row, column);
    float result = kDefaultBoundaryLayer_m;
    const double target = thetaC[0] + kBoundaryLayerThetaExcess_K;
    int k = 0;
    for (int i = L - 2; i >= 0; --i)
        if (thetaC[i] <= target) {
            k = i;
            break;
        }
    const double zk = Zc[k], zk1 = Zc[k + 1];
    if (!(zk == 0 && zk1 == 0)) {
        const double h = intero1D(thetaC[k], thetaC[k + 1], target, zk, zk1);
        const double aboveGround = h - Zc[0];
        if (aboveGround > kDefaultBoundaryLayer_m) result = static_cast<float>(aboveGround);
    }
    boundaryLayer.at(0, row, column) = result;
}
