#include "ReadAhead.h"

#include <system_error>
#include <utility>

ReadAhead::ReadAhead(TrajModel* model) : field(model) {}

ReadAhead::~ReadAhead() { stop(); }

void ReadAhead::start(long long dataHour, std::vector<int> blocks, const MetField& like)
{
    stop();
    // Cut alike, so that the taking field finds each tile where it looks.
    field.tiles.tileRows = like.tiles.tileRows;
    field.tiles.tileColumns = like.tiles.tileColumns;
    field.tiles.capBytes = like.tiles.capBytes;
    try {
        reader_ = std::thread([this, dataHour, blocks = std::move(blocks)] { read(dataHour, blocks); });
    } catch (const std::system_error&) {
        // No thread to be had: the model reads the data time when it loads it.
    }
}

void ReadAhead::read(long long dataHour, const std::vector<int>& blocks)
{
    try {
        field.openDataHour(dataHour);
        for (int index : blocks)
            if (stopping_ || !field.readBlockAhead(index)) break;
    } catch (...) {
        // Not open, or open with the blocks read so far: load opens or
        // reads the rest itself and says what fails.
    }
}

MetField* ReadAhead::finish()
{
    if (reader_.joinable()) reader_.join();
    return &field;
}

void ReadAhead::stop()
{
    stopping_ = true;
    if (reader_.joinable()) reader_.join();
    stopping_ = false;
}

void ReadAhead::discard()
{
    stop();
    field.close();
}
