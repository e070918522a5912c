// The tiles of one data file held in memory. A tile is a block of grid rows
// and columns of one variable with all its levels, unpacked to floats in the
// file's order (level plane after level plane); the field reads it with one
// hyperslab read the first time a column inside it is asked for (or the
// model's reading thread does, ahead of the data time), and lets it go once
// the block's columns are derived, or when it moves to another data time.
// Past the byte cap the least recently used tiles make room, so a fine grid
// costs memory only where parcels go.
#pragma once

#include <cstddef>
#include <vector>

struct TileShape {
    int firstRow, firstColumn, rows, columns;
};

class FieldTiles {
public:
    static constexpr size_t kDefaultCap_bytes = size_t(256) << 20;

    // Forgets every tile and cuts a grid of rows x columns anew.
    void reset(int rows, int columns);
    // The tile of the grid that holds (row, column), its number, and how
    // many the grid is cut into.
    TileShape shapeOf(int row, int column) const;
    int tileIndex(int row, int column) const { return indexOf(row, column); }
    TileShape shapeOfTile(int index) const { return shapeOf(index / tilesAcross_ * rows_, index % tilesAcross_ * columns_); }
    int tileCount() const { return tilesDown_ * tilesAcross_; }
    // The values of the given variable's tile holding (row, column), level by
    // level, row by row; null when that tile is not held.
    const float* find(int variable, int row, int column);
    // Room for a tile of the given number of floats, from the blocks of
    // tiles dropped before when there is one: the memory of the last data
    // time serves the next.
    std::vector<float> spare(size_t values);
    // Lets go of every variable's tile holding (row, column): its block is
    // done with. The memory stays as spare blocks for the next tiles.
    void dropBlock(int row, int column);
    // Keeps a tile just read and returns its values.
    const float* store(int variable, int row, int column, std::vector<float>&& values);
    // Bytes of the tiles held, spare blocks left out.
    size_t tileBytes() const { return heldBytes - spareBytes_; }
    // Trades every tile and the grid's cut with other: a field takes the
    // tiles read ahead for it in one move. Spare blocks and statistics stay,
    // less the spare blocks that no longer fit under the cap.
    void swapTiles(FieldTiles& other);
    // Hands this grid's spare blocks to other, the one that reads next,
    // which keeps those that fit under its cap.
    void giveSparesTo(FieldTiles& other);

    // Tile shape (taken at the next reset) and the most the tiles may hold.
    // A tile spans whole rows of grids up to 360 columns wide: one read per
    // level then covers contiguous bytes of the file.
    int tileRows = 8;
    int tileColumns = 360;
    size_t capBytes = kDefaultCap_bytes;
    size_t heldBytes = 0;   // tiles and their spare blocks
    size_t peakBytes = 0;   // the most held at once since construction
    long tilesRead = 0;     // since construction
    long long bytesRead = 0;

private:
    struct Tile {
        std::vector<float> values;
        long long lastUse = 0;
        int variable = -1;
        int index = -1;
    };
    int indexOf(int row, int column) const { return row / rows_ * tilesAcross_ + column / columns_; }
    void makeRoom(size_t bytes);
    // Lets spare blocks go while the tiles and spares held, with
    // incomingBytes more, would pass the cap.
    void dropSpares(size_t incomingBytes);
    void notePeak() { peakBytes = heldBytes > peakBytes ? heldBytes : peakBytes; }

    void drop(Tile& t);

    std::vector<Tile> tiles_;
    std::vector<std::vector<float>> spares_;  // blocks of dropped tiles, counted in heldBytes
    size_t spareBytes_ = 0;
    std::vector<std::vector<int>> slotOf_;  // per variable: tile index -> slot in tiles_, or -1
    int gridRows_ = 0, gridColumns_ = 0, rows_ = 1, columns_ = 1, tilesDown_ = 0, tilesAcross_ = 0;
    long long clock_ = 0;
};
