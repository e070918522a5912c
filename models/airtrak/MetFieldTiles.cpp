// Tiles of one data file: where each lies, which are held, and which go
// first when the cap is reached.
#include "MetFieldTiles.h"

#include <utility>

// Keeps blocks of grid variables in memory under a byte cap. A caller asks find first; on a miss
// it takes a block from spare, fills it and hands it to store, which makes room before keeping it.
// slotOf_ leads from variable and tile index to a slot in tiles_, and the slot names both in
// return, so the two sides must change together. Dropped tiles become spare blocks that still
// count in heldBytes until reused or released. reset must come first, since it sets the cut that
// turns rows and columns into tile indexes.
void FieldTiles::reset(int rows, int columns)
{
    for (Tile& t : tiles_)
        if (t.variable >= 0) drop(t);
    tiles_.clear();
    slotOf_.clear();
    // An empty grid, as set on closing, gives the memory back too; otherwise the spare blocks stay
    // for the next file.
    if (rows <= 0 || columns <= 0) {
        spares_.clear();
        heldBytes = 0;
        spareBytes_ = 0;
    }
    gridRows_ = rows;
    gridColumns_ = columns;
    rows_ = tileRows > 0 ? tileRows : 1;
    columns_ = tileColumns > 0 ? tileColumns : 1;
    // Rounds up so that a partial tile at the edge counts: 181 rows in tiles of 8 give 188 / 8 =
    // 23.
    tilesDown_ = (rows + rows_ - 1) / rows_;
    tilesAcross_ = (columns + columns_ - 1) / columns_;
}

TileShape FieldTiles::shapeOf(int row, int column) const
{
    TileShape s;
    s.firstRow = row / rows_ * rows_;
    s.firstColumn = column / columns_ * columns_;
    // The last tile may be shorter: with 181 rows in tiles of 8, row 180 lies in the tile starting
    // at 176, which has 5 rows.
    s.rows = gridRows_ - s.firstRow < rows_ ? gridRows_ - s.firstRow : rows_;
    s.columns = gridColumns_ - s.firstColumn < columns_ ? gridColumns_ - s.firstColumn : columns_;
    return s;
}

const float* FieldTiles::find(int variable, int row, int column)
{
    if (variable >= static_cast<int>(slotOf_.size())) return nullptr;
    const std::vector<int>& slots = slotOf_[static_cast<size_t>(variable)];
    if (slots.empty()) return nullptr;  // no tile of this variable yet
    const int slot = slots[static_cast<size_t>(indexOf(row, column))];
    if (slot < 0) return nullptr;
    Tile& t = tiles_[static_cast<size_t>(slot)];
    t.lastUse = ++clock_;
    return t.values.data();
}

std::vector<float> FieldTiles::spare(size_t values)
{
    // Only an exact size will do, as store counts a tile's bytes by its block's size. A reused
    // block still holds old values, so the caller must fill it whole.
    for (size_t i = 0; i < spares_.size(); ++i)
        if (spares_[i].size() == values) {
            std::vector<float> block = std::move(spares_[i]);
            spares_.erase(spares_.begin() + static_cast<long>(i));
            // The block now belongs to the caller and leaves both counts; store adds it again.
            heldBytes -= values * sizeof(float);
            spareBytes_ -= values * sizeof(float);
            return block;
        }
    return std::vector<float>(values);
}

// Moves a tile's memory to the spares, leaving heldBytes as it is. The caller must clear the
// tile's entry in slotOf_.
void FieldTiles::drop(Tile& t)
{
    spareBytes_ += t.values.size() * sizeof(float);
    spares_.push_back(std::move(t.values));
    t.values = std::vector<float>();
    t.variable = -1;
    t.index = -1;
}

void FieldTiles::dropBlock(int row, int column)
{
    // One index serves for every variable, since all share the same cut.
    const size_t index = static_cast<size_t>(indexOf(row, column));
    for (std::vector<int>& slots : slotOf_) {
        if (slots.empty() || slots[index] < 0) continue;
        drop(tiles_[static_cast<size_t>(slots[index])]);
        slots[index] = -1;
    }
}

const float* FieldTiles::store(int variable, int row, int column, std::vector<float>&& values)
{
    const size_t bytes = values.size() * sizeof(float);
    makeRoom(bytes);
    if (variable >= static_cast<int>(slotOf_.size())) slotOf_.resize(static_cast<size_t>(variable) + 1);
    std::vector<int>& slots = slotOf_[static_cast<size_t>(variable)];
    if (slots.empty()) slots.assign(static_cast<size_t>(tilesDown_) * tilesAcross_, -1);
    // A slot freed by an evicted tile, or a new one.
    size_t slot = 0;
    while (slot < tiles_.size() && tiles_[slot].variable >= 0) ++slot;
    if (slot == tiles_.size()) tiles_.emplace_back();
    Tile& t = tiles_[slot];
    t.values = std::move(values);
    t.lastUse = ++clock_;
    t.variable = variable;
    t.index = indexOf(row, column);
    slots[static_cast<size_t>(t.index)] = static_cast<int>(slot);
    heldBytes += bytes;
    notePeak();
    ++tilesRead;
    bytesRead += static_cast<long long>(bytes);
    return t.values.data();
}

void FieldTiles::makeRoom(size_t bytes)
{
    // Spare blocks go first, then the least recently used tiles.
    dropSpares(bytes);
    // Stops once nothing is held, so a tile larger than the whole cap is still kept, alone.
    while (heldBytes > 0 && heldBytes + bytes > capBytes) {
        Tile* oldest = nullptr;
        for (Tile& t : tiles_)
            if (t.variable >= 0 && (!oldest || t.lastUse < oldest->lastUse)) oldest = &t;
        if (!oldest) return;
        heldBytes -= oldest->values.size() * sizeof(float);
        slotOf_[static_cast<size_t>(oldest->variable)][static_cast<size_t>(oldest->index)] = -1;
        // Frees the memory outright: as a spare block it would still count towards the cap.
        oldest->values = std::vector<float>();
        oldest->variable = -1;
        oldest->index = -1;
    }
}

void FieldTiles::swapTiles(FieldTiles& other)
{
    // Both sizes are taken before either heldBytes changes, as tileBytes is derived from it. With
    // 30 bytes of tiles and 10 of spares here against 50 of tiles there, the totals become 60 and
    // 30.
    const size_t mine = tileBytes(), theirs = other.tileBytes();
    heldBytes = heldBytes - mine + theirs;
    other.heldBytes = other.heldBytes - theirs + mine;
    std::swap(tiles_, other.tiles_);
    std::swap(slotOf_, other.slotOf_);
    std::swap(gridRows_, other.gridRows_);
    std::swap(gridColumns_, other.gridColumns_);
    std::swap(rows_, other.rows_);
    std::swap(columns_, other.columns_);
    std::swap(tilesDown_, other.tilesDown_);
    std::swap(tilesAcross_, other.tilesAcross_);
    // The clock goes with its tiles, whose lastUse values have meaning only against it.
    std::swap(clock_, other.clock_);
    for (FieldTiles* t : {this, &other}) {
        t->dropSpares(0);
        t->notePeak();
    }
}

void FieldTiles::giveSparesTo(FieldTiles& other)
{
    for (std::vector<float>& block : spares_) other.spares_.push_back(std::move(block));
    other.spareBytes_ += spareBytes_;
    other.heldBytes += spareBytes_;
    heldBytes -= spareBytes_;
    spareBytes_ = 0;
    spares_.clear();
    other.dropSpares(0);
    other.notePeak();
}

// Never touches tiles, so the total may stay above the cap once the spares are gone; makeRoom then
// evicts tiles. With incomingBytes at 0 it only trims what is already held.
void FieldTiles::dropSpares(size_t incomingBytes)
{
    while (!spares_.empty() && heldBytes + incomingBytes > capBytes) {
        heldBytes -= spares_.back().size() * sizeof(float);
        spareBytes_ -= spares_.back().size() * sizeof(float);
        spares_.pop_back();
    }
}
